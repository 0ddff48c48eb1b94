/*
 * Implements the controller side of a plug-in: it holds the parameters, converts their values and
 * passes edits to the host. Host calls arrive with a parameter id or index, ParameterContainer
 * finds the Parameter, and its virtual toPlain, toNormalized, toString and fromString do the
 * conversion. Calls in the other direction go through handler_ and handler2_, which
 * setComponentHandler fills and drop_handler clears; while the one they need is null they return
 * kResultFalse. EditControllerEx1 adds a single root unit without program lists.
 */
#include "vst3/base/edit_controller.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "vst3/base/strings.h"

namespace Steinberg::Vst {

namespace {
// NaN fails the test v > 0.0 and so lands on 0. Testing v < 0.0 first instead would let NaN
// through to the stored value.
double limit01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }  // NaN -> 0
}  // namespace

Parameter::Parameter(const ParameterInfo& info) : info_(info), value_(limit01(info.defaultNormalizedValue)) {}

bool Parameter::setNormalized(ParamValue v) {
    const double limited = limit01(v);
    // The comparison uses the limited value, so setting 1.5 on a parameter already at 1.0 reports
    // no change.
    if (limited == value_) return false;
    value_ = limited;
    return true;
}

ParamValue Parameter::toPlain(ParamValue normalized) const {
    const double v = limit01(normalized);
    // The range is cut into stepCount + 1 equal parts. With stepCount 3, 0.5 gives floor(0.5 * 4)
    // = 2, while 1.0 gives 4, which fmin brings back to the last step, 3.
    if (info_.stepCount > 0) return std::fmin(std::floor(v * (info_.stepCount + 1)), info_.stepCount);
    return v;
}

ParamValue Parameter::toNormalized(ParamValue plain) const {
    // Dividing by stepCount, not stepCount + 1, puts the last step at exactly 1.0 and still
    // survives the round trip: step 2 of 3 becomes 0.667, and toPlain takes floor(2.67) = 2.
    if (info_.stepCount > 0) return limit01(plain / info_.stepCount);
    return limit01(plain);
}

void Parameter::toString(ParamValue normalized, String128 text) const {
    // to_chars, not printf: the host may have set a locale with a decimal comma.
    char buffer[64];
    const double plain = toPlain(normalized);
    // One byte of the buffer is held back for the terminator. If an overriding toPlain yields a
    // number too long for the buffer, the conversion fails and the text comes out empty.
    const auto result = info_.stepCount > 0
                            ? std::to_chars(buffer, buffer + sizeof buffer - 1, static_cast<int>(plain))
                            : std::to_chars(buffer, buffer + sizeof buffer - 1, plain, std::chars_format::fixed, 2);
    *(result.ec == std::errc() ? result.ptr : buffer) = '\0';
    copy_utf8_to_utf16(buffer, text, 128);
}

bool Parameter::fromString(const TChar* text, ParamValue& normalized) const {
    if (!text) return false;
    char utf8[512];  // 128 units of UTF-16 take at most 384 bytes of UTF-8
    try {
        copy_utf8(utf16_to_utf8(text, 128), utf8);
    } catch (...) {
        return false;
    }
    const char* begin = utf8;
    while (*begin == ' ' || *begin == '\t') ++begin;
    // from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
    if (*begin == '+') ++begin;
    double plain = 0.0;
    const auto result = std::from_chars(begin, utf8 + std::strlen(utf8), plain);  // C locale, always
    // Parsing stops at the first character that does not belong to the number, so "0.5 dB" reads
    // as 0.5. NaN is refused here because limit01 would otherwise quietly turn it into 0.
    if (result.ec != std::errc() || std::isnan(plain)) return false;
    normalized = toNormalized(plain);
    return true;
}

Parameter* ParameterContainer::addParameter(std::unique_ptr<Parameter> p) {
    if (!p || by_id_.count(p->getInfo().id)) return nullptr;
    // The raw pointer is taken before the move empties p; the map entry and the return value both
    // need it.
    Parameter* raw = p.get();
    try {
        list_.push_back(std::move(p));
        try {
            by_id_.emplace(raw->getInfo().id, raw);
        } catch (...) {
            // Undoes the push_back so that the list and the map keep holding the same parameters.
            list_.pop_back();
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
    return raw;
}

Parameter* ParameterContainer::getParameter(ParamID id) const {
    const auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

Parameter* ParameterContainer::getParameterByIndex(int32 index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= list_.size()) return nullptr;
    return list_[static_cast<std::size_t>(index)].get();
}

void ParameterContainer::removeAll() {
    // The map holds plain pointers into list_, so it is emptied before their owners go. Pointers
    // handed out earlier by addParameter or the getters are invalid afterwards.
    by_id_.clear();
    list_.clear();
}

EditController::~EditController() { drop_handler(); }

// Each pointer carries its own reference and is released separately. Setting both to null lets the
// destructor call this again after terminate without a second release.
void EditController::drop_handler() {
    if (handler2_) handler2_->release();
    if (handler_) handler_->release();
    handler2_ = nullptr;
    handler_ = nullptr;
}

tresult EditController::initialize(FUnknown* context) { return base_initialize(context); }

tresult EditController::terminate() {
    parameters.removeAll();
    drop_handler();
    return base_terminate();
}

tresult EditController::setComponentState(IBStream*) { return kNotImplemented; }
tresult EditController::setState(IBStream*) { return kNotImplemented; }
tresult EditController::getState(IBStream*) { return kNotImplemented; }

int32 EditController::getParameterCount() { return parameters.getParameterCount(); }

tresult EditController::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    const Parameter* p = parameters.getParameterByIndex(paramIndex);
    if (!p) return kResultFalse;
    info = p->getInfo();
    return kResultOk;
}

tresult EditController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    const Parameter* p = parameters.getParameter(id);
    if (!p || !string) return kResultFalse;
    p->toString(valueNormalized, string);
    return kResultOk;
}

tresult EditController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    const Parameter* p = parameters.getParameter(id);
    if (!p) return kResultFalse;
    return p->fromString(string, valueNormalized) ? kResultOk : kResultFalse;
}

ParamValue EditController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    const Parameter* p = parameters.getParameter(id);
    return p ? p->toPlain(valueNormalized) : valueNormalized;
}

ParamValue EditController::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    const Parameter* p = parameters.getParameter(id);
    return p ? p->toNormalized(plainValue) : plainValue;
}

ParamValue EditController::getParamNormalized(ParamID id) {
    const Parameter* p = parameters.getParameter(id);
    // An unknown id reads as 0.0, which the caller cannot tell from a parameter at its minimum.
    return p ? p->getNormalized() : 0.0;
}

tresult EditController::setParamNormalized(ParamID id, ParamValue value) {
    Parameter* p = parameters.getParameter(id);
    if (!p) return kResultFalse;
    // The changed flag is dropped on purpose of the result code: a known id succeeds even when the
    // value stays the same. Nothing is sent to the handler from here.
    p->setNormalized(value);
    return kResultOk;
}

tresult EditController::setComponentHandler(IComponentHandler* handler) {
    // Returning early for the same handler matters because drop_handler could otherwise release
    // its last reference before addRef runs.
    if (handler == handler_) return kResultOk;
    drop_handler();
    if (!handler) return kResultOk;
    handler->addRef();
    handler_ = handler;
    void* second = nullptr;
    // A successful query already hands over a reference, so handler2_ needs no addRef. A handler
    // without the second interface is still accepted.
    if (handler->queryInterface(IComponentHandler2::iid.data(), &second) == kResultOk && second)
        handler2_ = static_cast<IComponentHandler2*>(second);
    return kResultOk;
}

IPlugView* EditController::createView(FIDString) { return nullptr; }

tresult EditController::setKnobMode(KnobMode mode) {
    if (mode < kCircularMode || mode > kLinearMode) return kResultFalse;
    knob_mode_ = mode;
    return kResultOk;
}

tresult EditController::openHelp(TBool) { return kResultFalse; }
tresult EditController::openAboutBox(TBool) { return kResultFalse; }

tresult EditController::beginEdit(ParamID id) { return handler_ ? handler_->beginEdit(id) : kResultFalse; }
// Only forwards to the host; the value stored in parameters stays as it is unless
// setParamNormalized is called too.
tresult EditController::performEdit(ParamID id, ParamValue v) {
    return handler_ ? handler_->performEdit(id, v) : kResultFalse;
}
tresult EditController::endEdit(ParamID id) { return handler_ ? handler_->endEdit(id) : kResultFalse; }
tresult EditController::restartComponent(int32 flags) {
    return handler_ ? handler_->restartComponent(flags) : kResultFalse;
}
tresult EditController::setDirty(TBool state) { return handler2_ ? handler2_->setDirty(state) : kResultFalse; }
tresult EditController::requestOpenEditor(FIDString name) {
    return handler2_ ? handler2_->requestOpenEditor(name) : kResultFalse;
}
tresult EditController::startGroupEdit() { return handler2_ ? handler2_->startGroupEdit() : kResultFalse; }
tresult EditController::finishGroupEdit() { return handler2_ ? handler2_->finishGroupEdit() : kResultFalse; }

tresult EditController::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (FUnknown::iid.equals(iid) || IPluginBase::iid.equals(iid) || IEditController::iid.equals(iid)) {
        // FUnknown is reachable through several bases, so the cast names one of them. Going
        // through IEditController each time gives callers the same FUnknown pointer, which they
        // may compare for identity.
        IEditController* as = this;
        as->addRef();
        *obj = as;
        return kResultOk;
    }
    if (answer_interface<IEditController2>(iid, obj, this)) return kResultOk;
    if (answer_interface<IConnectionPoint>(iid, obj, this)) return kResultOk;
    return kNoInterface;
}

tresult EditControllerEx1::getUnitInfo(int32 unitIndex, UnitInfo& info) {
    if (unitIndex != 0) return kResultFalse;
    // Clears whatever the caller's structure held before the root unit's fields are filled in.
    info = UnitInfo{};
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    copy_utf8_to_utf16("Root", info.name);
    info.programListId = kNoProgramListId;
    return kResultOk;
}

tresult EditControllerEx1::getProgramListInfo(int32, ProgramListInfo&) { return kResultFalse; }
tresult EditControllerEx1::getProgramName(ProgramListID, int32, String128) { return kResultFalse; }
tresult EditControllerEx1::getProgramInfo(ProgramListID, int32, CString, String128) { return kResultFalse; }
tresult EditControllerEx1::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }
tresult EditControllerEx1::getProgramPitchName(ProgramListID, int32, int16, String128) { return kResultFalse; }

tresult EditControllerEx1::selectUnit(UnitID unitId) {
    // Only the root unit exists, so selected_unit_ never leaves kRootUnitId.
    if (unitId != kRootUnitId) return kResultFalse;
    selected_unit_ = unitId;
    return kResultOk;
}

tresult EditControllerEx1::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) { return kResultFalse; }
tresult EditControllerEx1::setUnitProgramData(int32, int32, IBStream*) { return kResultFalse; }

tresult EditControllerEx1::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (answer_interface<IUnitInfo>(iid, obj, this)) return kResultOk;
    // FUnknown is left to the base class, so its identity pointer stays the IEditController one
    // here as well.
    return EditController::queryInterface(iid, obj);
}

}  // namespace Steinberg::Vst

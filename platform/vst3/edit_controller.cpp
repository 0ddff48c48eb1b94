/*
 * Holds a plug-in's parameters for the host and passes edits back to it. Host calls find a
 * Parameter by id or position in the ParameterContainer, and that object clamps, formats and
 * parses the values. Edits in the other direction go through the component handler, a counted
 * reference that setComponentHandler swaps and terminate drops. EditControllerEx1 adds a unit tree
 * with a single root and no program lists, and leaves the remaining interface queries to
 * EditController.
 */
#include "platform/vst3/edit_controller.h"

#include <charconv>
#include <cmath>
#include <new>
#include <string>

#include "platform/vst3/strings.h"

namespace Steinberg::Vst {

// The result compares the value after limiting: with 1.0 stored, setting 1.5 answers false. The
// constructor also comes through here, so a default outside the range is limited too.
bool Parameter::setNormalized(ParamValue value) {
    const ParamValue v = std::isnan(value) ? 0.0 : std::fmin(std::fmax(value, 0.0), 1.0);
    if (v == value_) return false;
    value_ = v;
    return true;
}

void Parameter::toString(ParamValue normalized, String128 text) const {
    // Exactly 0.5 reads "Off", since the test is strictly greater.
    if (info_.stepCount == 1) {
        copy_utf8_to_utf16(normalized > 0.5 ? "On" : "Off", text, 128);
        return;
    }
    char buffer[64];
    const double v = std::isfinite(normalized) ? normalized : 0.0;
    // Writes 0.25 as "0.2500". One byte is held back for the terminator, and a number too long for
    // the buffer, such as 1e100, gives an empty text.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, v, std::chars_format::fixed, 4);
    *(error == std::errc() ? end : buffer) = '\0';
    copy_utf8_to_utf16(buffer, text, 128);
}

bool Parameter::fromString(const TChar* text, ParamValue& normalized) const {
    const std::string utf8 = utf16_to_utf8(text, 128);
    std::size_t start = utf8.find_first_not_of(" \t\n\r\f\v");
    if (start == std::string::npos) return false;
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (utf8[start] == '+') ++start;
    double v = 0.0;
    // Parsing stops at the first character that is not part of the number, so "0.5 dB" gives 0.5.
    // "75" is read as 75 and then limited to 1, while "1e999" is out of range and refused.
    const auto [end, error] = std::from_chars(utf8.data() + start, utf8.data() + utf8.size(), v);
    if (error != std::errc() || std::isnan(v)) return false;
    normalized = std::fmin(std::fmax(v, 0.0), 1.0);
    return true;
}

// Keeps params_ in order of adding, with index_ mapping each id to its position; the two have the
// same size between calls. Parameters are allocated one by one, so returned pointers stay valid
// while the vector grows, until removeAll.
Parameter* ParameterContainer::addParameter(const ParameterInfo& info) {
    if (index_.count(info.id)) return nullptr;
    try {
        auto p = std::make_unique<Parameter>(info);
        params_.push_back(std::move(p));
        index_[info.id] = params_.size() - 1;
        return params_.back().get();
    } catch (...) {
        // If the map insertion threw, the vector is one longer and its last entry is taken back.
        // If an earlier step threw, the sizes are equal and nothing is removed.
        if (params_.size() > index_.size()) params_.pop_back();
        return nullptr;
    }
}

// Builds a ParameterInfo from the loose values and hands it to the other overload, which checks
// for a duplicate id.
Parameter* ParameterContainer::addParameter(const TChar* title, const TChar* units, int32 stepCount,
                                            ParamValue defaultValue, int32 flags, ParamID id, UnitID unitId,
                                            const TChar* shortTitle) {
    ParameterInfo info{};
    info.id = id;
    const auto copy16 = [](const TChar* from, String128 to) {
        // A null text leaves the field empty, because info starts zeroed.
        if (!from) return;
        std::size_t i = 0;
        // Copies at most 127 characters, leaving room for the terminating zero; longer titles are
        // cut.
        for (; i + 1 < 128 && from[i]; ++i) to[i] = from[i];
        to[i] = 0;
    };
    copy16(title, info.title);
    copy16(shortTitle ? shortTitle : title, info.shortTitle);
    copy16(units, info.units);
    info.stepCount = stepCount;
    info.defaultNormalizedValue = defaultValue;
    info.unitId = unitId;
    info.flags = flags;
    return addParameter(info);
}

Parameter* ParameterContainer::getParameter(ParamID id) const {
    const auto it = index_.find(id);
    // The stored position can be used directly because entries are never removed singly, only all
    // together.
    return it == index_.end() ? nullptr : params_[it->second].get();
}

Parameter* ParameterContainer::getParameterByIndex(int32 index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= params_.size()) return nullptr;
    return params_[static_cast<std::size_t>(index)].get();
}

void ParameterContainer::removeAll() {
    params_.clear();
    index_.clear();
}

EditController::~EditController() {
    // Covers a controller destroyed without terminate; after terminate the pointer is null, so the
    // reference is not released twice.
    if (handler_) handler_->release();
}

tresult EditController::initialize(FUnknown* context) { return base_initialize(context); }

tresult EditController::terminate() {
    // Destroys the Parameter objects, so pointers obtained from addParameter or getParameter must
    // not be used afterwards.
    parameters.removeAll();
    if (handler_) {
        handler_->release();
        handler_ = nullptr;
    }
    return base_terminate();
}

// Saving and loading state is left to derived classes; these defaults do not touch the stream.
tresult EditController::setComponentState(IBStream*) { return kNotImplemented; }
tresult EditController::setState(IBStream*) { return kNotImplemented; }
tresult EditController::getState(IBStream*) { return kNotImplemented; }

int32 EditController::getParameterCount() { return parameters.getParameterCount(); }

tresult EditController::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    const Parameter* p = parameters.getParameterByIndex(paramIndex);
    // An index outside the list leaves info unchanged.
    if (!p) return kResultFalse;
    info = p->getInfo();
    return kResultOk;
}

// Formats the value passed in, not the stored one, so the host can ask for the text of a value
// without setting it.
tresult EditController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    const Parameter* p = parameters.getParameter(id);
    if (!p || !string) return kResultFalse;
    p->toString(valueNormalized, string);
    return kResultOk;
}

tresult EditController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    const Parameter* p = parameters.getParameter(id);
    if (!p || !string) return kResultFalse;
    return p->fromString(string, valueNormalized) ? kResultOk : kResultFalse;
}

ParamValue EditController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    const Parameter* p = parameters.getParameter(id);
    // An unknown id hands the value back unchanged, since this signature has no result code to
    // report it.
    return p ? p->toPlain(valueNormalized) : valueNormalized;
}

ParamValue EditController::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    const Parameter* p = parameters.getParameter(id);
    return p ? p->toNormalized(plainValue) : plainValue;
}

ParamValue EditController::getParamNormalized(ParamID id) {
    const Parameter* p = parameters.getParameter(id);
    return p ? p->getNormalized() : 0.0;
}

// Stores the value without calling the component handler, so a change coming from the host is not
// echoed to it. The result is kResultOk even when the value was limited or already the same.
tresult EditController::setParamNormalized(ParamID id, ParamValue value) {
    Parameter* p = parameters.getParameter(id);
    if (!p) return kResultFalse;
    p->setNormalized(value);
    return kResultOk;
}

tresult EditController::setComponentHandler(IComponentHandler* handler) {
    if (handler == handler_) return kResultTrue;
    // The new handler is counted before the old one is released, in case the old one holds the
    // last reference to it. Setting the same handler again returned above, so its count does not
    // grow.
    if (handler) handler->addRef();
    if (handler_) handler_->release();
    handler_ = handler;
    return kResultTrue;
}

IPlugView* EditController::createView(FIDString) { return nullptr; }

tresult EditController::setKnobMode(KnobMode mode) {
    // The range test relies on the circular mode being the lowest value and the linear mode the
    // highest.
    if (mode < kCircularMode || mode > kLinearMode) return kResultFalse;
    knob_mode_ = mode;
    return kResultTrue;
}

tresult EditController::openHelp(TBool) { return kResultFalse; }
tresult EditController::openAboutBox(TBool) { return kResultFalse; }

tresult EditController::beginEdit(ParamID id) { return handler_ ? handler_->beginEdit(id) : kResultFalse; }
// Tells the host about the new value but does not store it in the Parameter; setParamNormalized
// does that. Hosts expect performEdit between beginEdit and endEdit for the same id.
tresult EditController::performEdit(ParamID id, ParamValue valueNormalized) {
    return handler_ ? handler_->performEdit(id, valueNormalized) : kResultFalse;
}
tresult EditController::endEdit(ParamID id) { return handler_ ? handler_->endEdit(id) : kResultFalse; }
tresult EditController::restartComponent(int32 flags) {
    return handler_ ? handler_->restartComponent(flags) : kResultFalse;
}
tresult EditController::startGroupEdit() {
    // The second interface is queried anew for each call, and the IPtr gives its reference back on
    // return, so no pointer outlives a change of handler.
    IPtr<IComponentHandler2> h2 = componentHandler2();
    return h2 ? h2->startGroupEdit() : kResultFalse;
}
tresult EditController::finishGroupEdit() {
    IPtr<IComponentHandler2> h2 = componentHandler2();
    return h2 ? h2->finishGroupEdit() : kResultFalse;
}
tresult EditController::setDirty(TBool state) {
    IPtr<IComponentHandler2> h2 = componentHandler2();
    return h2 ? h2->setDirty(state) : kResultFalse;
}

tresult EditController::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (FUnknown::iid.equals(iid) || IPluginBase::iid.equals(iid) || IEditController::iid.equals(iid)) {
        // The class inherits FUnknown along several paths. Going through IEditController picks one
        // of them, so queries for FUnknown always get the same pointer, which hosts may compare as
        // the object's identity.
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
    // Index 0 is the one unit reported, matching getUnitCount.
    if (unitIndex != 0) return kResultFalse;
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
    // Any id but the root is refused, so selected_unit_ never names a unit that does not exist.
    if (unitId != kRootUnitId) return kResultFalse;
    selected_unit_ = unitId;
    return kResultOk;
}

tresult EditControllerEx1::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId) {
    // The bus and channel are not examined: each one belongs to the root unit.
    unitId = kRootUnitId;
    return kResultOk;
}

tresult EditControllerEx1::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

tresult EditControllerEx1::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // Tries the interface added by this class first; the base answers the rest and sets *obj to
    // null for an unknown id.
    if (answer_interface<IUnitInfo>(iid, obj, this)) return kResultOk;
    return EditController::queryInterface(iid, obj);
}

}  // namespace Steinberg::Vst

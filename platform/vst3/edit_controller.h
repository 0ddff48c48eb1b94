// The base classes of a plug-in's editing half: Parameter (one host parameter with its normalized
// value), ParameterContainer, EditController (parameters, component handler, default texts) and
// EditControllerEx1 (adds the unit tree with its single root unit).
//
// Invariants: every entry point returns a result code and never throws; a parameter's normalized value
// always lies in 0..1 (not a number is stored as 0); texts are formatted and read without the locale.
// An EditControllerEx1 answers FUnknown, IPluginBase, IEditController, IEditController2,
// IConnectionPoint and IUnitInfo, each with its own sub-object.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/vst3/audio_effect.h"
#include "platform/vst3/ivsteditcontroller.h"
#include "platform/vst3/ivstunits.h"

namespace Steinberg::Vst {

class Parameter {
public:
    explicit Parameter(const ParameterInfo& info) : info_(info) { setNormalized(info.defaultNormalizedValue); }
    virtual ~Parameter() = default;

    const ParameterInfo& getInfo() const { return info_; }
    // Stores `value` limited to 0..1; false when nothing changed.
    bool setNormalized(ParamValue value);
    ParamValue getNormalized() const { return value_; }

    // The default text: "On" / "Off" for a one-step parameter, else the normalized value with four
    // decimals.
    virtual void toString(ParamValue normalized, String128 text) const;
    // Reads a number from the start of the text (leading blanks skipped) as a normalized value,
    // limited to 0..1; false when none could be read.
    virtual bool fromString(const TChar* text, ParamValue& normalized) const;
    virtual ParamValue toPlain(ParamValue normalized) const { return normalized; }
    virtual ParamValue toNormalized(ParamValue plain) const { return plain; }

private:
    ParameterInfo info_;
    ParamValue value_ = 0.0;
};

class ParameterContainer {
public:
    // Adds a parameter (replacing none: a second one with the same id is refused). Null when refused
    // or out of memory.
    Parameter* addParameter(const ParameterInfo& info);
    Parameter* addParameter(const TChar* title, const TChar* units, int32 stepCount, ParamValue defaultValue,
                            int32 flags, ParamID id, UnitID unitId = kRootUnitId, const TChar* shortTitle = nullptr);
    Parameter* getParameter(ParamID id) const;
    Parameter* getParameterByIndex(int32 index) const;
    int32 getParameterCount() const { return static_cast<int32>(params_.size()); }
    void removeAll();

private:
    std::vector<std::unique_ptr<Parameter>> params_;
    std::map<ParamID, std::size_t> index_;
};

class EditController : public ComponentBase, public IEditController, public IEditController2 {
public:
    ~EditController() override;

    // [main thread] Keeps the host context.
    tresult initialize(FUnknown* context) override;
    // [main thread] Drops the parameters, the component handler, the context and the connection.
    tresult terminate() override;

    tresult setComponentState(IBStream* state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString name) override;

    tresult setKnobMode(KnobMode mode) override;
    tresult openHelp(TBool onlyCheck) override;
    tresult openAboutBox(TBool onlyCheck) override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

    // Calls to the host's component handler; kResultFalse without one (or without its second
    // interface for the last three).
    tresult beginEdit(ParamID id);
    tresult performEdit(ParamID id, ParamValue valueNormalized);
    tresult endEdit(ParamID id);
    tresult restartComponent(int32 flags);
    tresult startGroupEdit();
    tresult finishGroupEdit();
    tresult setDirty(TBool state);

    IComponentHandler* getComponentHandler() const { return handler_; }
    // The handler's second interface, or empty.
    IPtr<IComponentHandler2> componentHandler2() const { return query<IComponentHandler2>(handler_); }
    KnobMode getHostKnobMode() const { return knob_mode_; }

protected:
    ParameterContainer parameters;

private:
    IComponentHandler* handler_ = nullptr;  // counted reference
    KnobMode knob_mode_ = kCircularMode;
};

class EditControllerEx1 : public EditController, public IUnitInfo {
public:
    int32 getUnitCount() override { return 1; }
    tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override;
    int32 getProgramListCount() override { return 0; }
    tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override;
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override;
    tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                           String128 attributeValue) override;
    tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
    tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) override;
    UnitID getSelectedUnit() override { return selected_unit_; }
    tresult selectUnit(UnitID unitId) override;
    tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) override;
    tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return EditController::addRef(); }
    uint32 release() override { return EditController::release(); }

private:
    UnitID selected_unit_ = kRootUnitId;
};

}  // namespace Steinberg::Vst

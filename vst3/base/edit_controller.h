// The base classes of a plug-in's controller half: Parameter and ParameterContainer (the host
// parameters), EditController (parameters, component handler, connection) and EditControllerEx1
// (adds IUnitInfo with the root unit only).
//
// Invariants: every entry point returns a result code and never throws. Parameters are added on the
// main thread during initialize and are owned by the container. The component handler is held with
// one reference (its second interface, when offered, with another) until terminate or replacement.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "vst3/base/audio_effect.h"
#include "vst3/abi/ivsteditcontroller.h"
#include "vst3/abi/ivstunits.h"

namespace Steinberg::Vst {

class Parameter {
public:
    explicit Parameter(const ParameterInfo& info);
    virtual ~Parameter() = default;

    const ParameterInfo& getInfo() const { return info_; }
    ParameterInfo& getInfo() { return info_; }

    // Stores `v` limited to 0..1 (not a number: 0); true when the stored value changed.
    virtual bool setNormalized(ParamValue v);
    ParamValue getNormalized() const { return value_; }

    // Display text of a normalized value: the step number for stepped parameters, else two decimals.
    virtual void toString(ParamValue normalized, String128 text) const;
    // Reads a number (in the plain domain of toPlain); false when the text holds none.
    virtual bool fromString(const TChar* text, ParamValue& normalized) const;
    // Stepped parameters map to 0..stepCount; continuous ones are their own plain value.
    virtual ParamValue toPlain(ParamValue normalized) const;
    virtual ParamValue toNormalized(ParamValue plain) const;

protected:
    ParameterInfo info_;
    ParamValue value_;
};

class ParameterContainer {
public:
    // Takes ownership; null when `p` is null, its id is taken, or memory runs out (then `p` is deleted).
    Parameter* addParameter(std::unique_ptr<Parameter> p);
    Parameter* getParameter(ParamID id) const;
    Parameter* getParameterByIndex(int32 index) const;
    int32 getParameterCount() const { return static_cast<int32>(list_.size()); }
    void removeAll();

private:
    std::vector<std::unique_ptr<Parameter>> list_;
    std::map<ParamID, Parameter*> by_id_;
};

class EditController : public ComponentBase, public IEditController, public IEditController2 {
public:
    ~EditController() override;

    // [main thread]
    tresult initialize(FUnknown* context) override;
    // [main thread] Drops the parameters, the component handler, the connection and the context.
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
    // interface for the last four).
    tresult beginEdit(ParamID id);
    tresult performEdit(ParamID id, ParamValue valueNormalized);
    tresult endEdit(ParamID id);
    tresult restartComponent(int32 flags);
    tresult setDirty(TBool state);
    tresult requestOpenEditor(FIDString name = ViewType::kEditor);
    tresult startGroupEdit();
    tresult finishGroupEdit();

    IComponentHandler* getComponentHandler() const { return handler_; }
    KnobMode getKnobMode() const { return knob_mode_; }

protected:
    ParameterContainer parameters;

private:
    void drop_handler();
    IComponentHandler* handler_ = nullptr;    // counted reference
    IComponentHandler2* handler2_ = nullptr;  // counted reference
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
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

private:
    UnitID selected_unit_ = kRootUnitId;
};

}  // namespace Steinberg::Vst

// The base classes of a plug-in's processing half: ComponentBase (host context and the connection
// to the controller), Component (buses, controller class, activation) and AudioEffect (the audio
// processor's defaults).
//
// Invariants: every entry point returns a result code and never throws; buses are only added or
// removed on the host's setup thread (initialize / terminate), so the audio thread reads them
// without a lock. An AudioEffect answers FUnknown, IPluginBase, IComponent, IConnectionPoint,
// IAudioProcessor and IProcessContextRequirements, each with its own sub-object.
#pragma once

#include <string>
#include <vector>

#include "vst3/base/fobject.h"
#include "vst3/abi/ivstaudioprocessor.h"
#include "vst3/abi/ivstcomponent.h"
#include "vst3/abi/ivstmessage.h"

namespace Steinberg::Vst {

class ComponentBase : public FObject, public IConnectionPoint {
public:
    ~ComponentBase() override;

    // [main thread] The host's context (null before initialize and after terminate).
    FUnknown* getHostContext() const { return host_context_; }
    IConnectionPoint* getPeer() const { return peer_; }

    // [main thread] Connects to the other half; refused when already connected or `other` is null.
    tresult connect(IConnectionPoint* other) override;
    // [main thread] Forgets the other half when it is `other`.
    tresult disconnect(IConnectionPoint* other) override;
    // [main thread] Messages from the other half; the default ignores them.
    tresult notify(IMessage* message) override;

    // A new message made by the host, or by ourselves when the host makes none; null when both fail.
    // The caller owns the returned reference.
    IMessage* allocateMessage();
    // Hands `message` to the connected half; kResultFalse when not connected.
    tresult sendMessage(IMessage* message);

protected:
    // Keeps `context` (adding a reference, replacing an earlier one).
    tresult base_initialize(FUnknown* context);
    // Drops the context and the connection.
    tresult base_terminate();

private:
    FUnknown* host_context_ = nullptr;  // counted reference
    IConnectionPoint* peer_ = nullptr;  // counted reference
};

struct AudioBus {
    std::u16string name;
    BusType type = kMain;
    uint32 flags = 0;
    bool active = false;
    SpeakerArrangement arrangement = SpeakerArr::kStereo;
};

struct EventBus {
    std::u16string name;
    BusType type = kMain;
    uint32 flags = 0;
    bool active = false;
    int32 channels = 16;
};

class Component : public ComponentBase, public IComponent {
public:
    // [main thread] Keeps the host context; refuses nothing (a repeated call replaces the context).
    tresult initialize(FUnknown* context) override;
    // [main thread] Removes every bus and drops the context and connection.
    tresult terminate() override;

    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode mode) override;
    int32 getBusCount(MediaType type, BusDirection dir) override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;

    void setControllerClass(const FUID& cid) {
        controller_class_ = cid;
        has_controller_class_ = true;
    }

    // Buses; each returns false when memory runs out.
    bool addAudioInput(std::u16string name, SpeakerArrangement arrangement, BusType type = kMain,
                       uint32 flags = BusInfo::kDefaultActive);
    bool addAudioOutput(std::u16string name, SpeakerArrangement arrangement, BusType type = kMain,
                        uint32 flags = BusInfo::kDefaultActive);
    bool addEventInput(std::u16string name, int32 channels = 16, BusType type = kMain,
                       uint32 flags = BusInfo::kDefaultActive);
    bool addEventOutput(std::u16string name, int32 channels = 16, BusType type = kMain,
                        uint32 flags = BusInfo::kDefaultActive);
    void removeAllBusses();

    const std::vector<AudioBus>& audioInputs() const { return audio_inputs_; }
    const std::vector<AudioBus>& audioOutputs() const { return audio_outputs_; }

protected:
    std::vector<AudioBus> audio_inputs_, audio_outputs_;
    std::vector<EventBus> event_inputs_, event_outputs_;

private:
    FUID controller_class_;
    bool has_controller_class_ = false;
};

class AudioEffect : public Component, public IAudioProcessor, public IProcessContextRequirements {
public:
    // Applies the arrangements to the first buses; refused when there are more than buses.
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override { return 0; }
    // Keeps the setup.
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool state) override;
    uint32 getTailSamples() override { return kNoTail; }
    uint32 getProcessContextRequirements() override { return process_context_requirements_; }

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

    const ProcessSetup& processSetup() const { return process_setup_; }

protected:
    ProcessSetup process_setup_{kRealtime, kSample32, 1024, 44100.0};
    uint32 process_context_requirements_ = 0;
};

}  // namespace Steinberg::Vst

// One plug-in instance made from a factory the way a host makes it: the processing component, its
// audio processor, and (when the factory can make it) the edit controller, initialised with our host
// application and connected to each other.
//
// Lifecycle: create -> setup -> activate -> process ... -> destruction (which deactivates,
// disconnects, terminates and releases in the host's order).
#pragma once

#include <memory>
#include <string>

#include "hosting/host_objects.h"
#include "vst3/abi/ivstaudioprocessor.h"
#include "vst3/abi/ivstcomponent.h"
#include "vst3/abi/ivsteditcontroller.h"

namespace Steinberg::Hosting {

// The buses and process data of one call with one stereo bus in and one out (which may share their
// channel arrays, for processing in place). Keep it alive for the call.
struct StereoCall {
    template <typename Sample>
    StereoCall(Sample* const* in, Sample* const* out, int32 samples, Vst::IParameterChanges* changes = nullptr,
               int32 process_mode = Vst::kOffline) {
        in_bus.numChannels = out_bus.numChannels = 2;
        for (int c = 0; c < 2; ++c) {
            in_ptrs[c] = const_cast<void*>(static_cast<const void*>(in[c]));
            out_ptrs[c] = out[c];
        }
        in_bus.channelBuffers32 = reinterpret_cast<Vst::Sample32**>(in_ptrs);
        out_bus.channelBuffers32 = reinterpret_cast<Vst::Sample32**>(out_ptrs);
        data.processMode = process_mode;
        data.symbolicSampleSize = sizeof(Sample) == 8 ? Vst::kSample64 : Vst::kSample32;
        data.numSamples = samples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in_bus;
        data.outputs = &out_bus;
        data.inputParameterChanges = changes;
    }
    StereoCall(const StereoCall&) = delete;
    StereoCall& operator=(const StereoCall&) = delete;

    void* in_ptrs[2] = {};
    void* out_ptrs[2] = {};
    Vst::AudioBusBuffers in_bus{}, out_bus{};
    Vst::ProcessData data{};
};

class PluginInstance {
public:
    // The first "Audio Module Class" of `factory`. Null with a reason in `error` when it cannot be
    // made or initialised; a controller that cannot be made is no error (controller() is then null).
    static std::unique_ptr<PluginInstance> create(IPluginFactory* factory, std::string& error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Vst::IComponent* component() const { return component_; }
    Vst::IAudioProcessor* processor() const { return processor_; }
    Vst::IEditController* controller() const { return controller_; }

    // setupProcessing with one stereo input and output bus; false when the plug-in refuses.
    bool setup(double sample_rate, int32 max_block, int32 sample_size, int32 process_mode = Vst::kOffline);
    bool activate();

private:
    PluginInstance() = default;
    HostApplication* host_ = nullptr;
    Vst::IComponent* component_ = nullptr;
    Vst::IAudioProcessor* processor_ = nullptr;
    Vst::IEditController* controller_ = nullptr;
    Vst::IConnectionPoint* component_point_ = nullptr;
    Vst::IConnectionPoint* controller_point_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
};

}  // namespace Steinberg::Hosting

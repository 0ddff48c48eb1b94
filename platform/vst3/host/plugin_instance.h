// One plug-in instance made from a factory the way a host makes it: the processing component, its
// audio processor, and (when the factory can make it) the edit controller, initialised with our host
// application and connected to each other.
//
// Lifecycle: create -> setup -> activate -> process ... -> destruction (which deactivates,
// disconnects, terminates and releases in the host's order).
#pragma once

#include <memory>
#include <string>

#include "platform/vst3/host/host_objects.h"
#include "platform/vst3/ivstaudioprocessor.h"
#include "platform/vst3/ivstcomponent.h"
#include "platform/vst3/ivsteditcontroller.h"

namespace Steinberg::Hosting {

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

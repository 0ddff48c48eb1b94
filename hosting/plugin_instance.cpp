/*
 * Builds a processor, and a controller where there is one, from a factory and takes them through
 * their life cycle. create must succeed before setup, and setup comes before activate. The
 * pointers and the two flags record how far things got, and the destructor uses them to unwind,
 * also when create gives up halfway.
 */
#include "hosting/plugin_instance.h"

#include <cstring>
#include <new>

namespace Steinberg::Hosting {

namespace {
// A non-null result carries a reference that the caller must release; for the instance's fields
// the destructor does so.
template <typename I>
I* ask(FUnknown* unknown) {
    void* obj = nullptr;
    if (!unknown || unknown->queryInterface(I::iid.data(), &obj) != kResultOk) return nullptr;
    return static_cast<I*>(obj);
}
}  // namespace

std::unique_ptr<PluginInstance> PluginInstance::create(IPluginFactory* factory, std::string& error) {
    if (!factory) {
        error = "no factory";
        return nullptr;
    }
    std::unique_ptr<PluginInstance> p(new PluginInstance);
    // Made first because both initialize calls below receive it, and released last in the
    // destructor, after the plug-in's objects have let go.
    p->host_ = new (std::nothrow) HostApplication("tolvanek-render");
    if (!p->host_) {
        error = "out of memory";
        return nullptr;
    }
    PClassInfo info{};
    int32 index = 0;
    // Stops at the first audio class, leaving its id in info for createInstance; index equal to
    // the count means none matched.
    for (; index < factory->countClasses(); ++index)
        if (factory->getClassInfo(index, &info) == kResultOk && std::strcmp(info.category, "Audio Module Class") == 0)
            break;
    if (index == factory->countClasses()) {
        error = "the factory has no audio module class";
        return nullptr;
    }
    void* obj = nullptr;
    if (factory->createInstance(info.cid, Vst::IComponent::iid.data(), &obj) != kResultOk || !obj) {
        error = "the factory could not make the processor";
        return nullptr;
    }
    p->component_ = static_cast<Vst::IComponent*>(obj);
    if (p->component_->initialize(static_cast<Vst::IHostApplication*>(p->host_)) != kResultOk) {
        error = "the processor's initialize failed";
        return nullptr;
    }
    p->processor_ = ask<Vst::IAudioProcessor>(p->component_);
    if (!p->processor_) {
        error = "the processor has no IAudioProcessor";
        return nullptr;
    }

    TUID controller_cid{};
    if (p->component_->getControllerClassId(controller_cid) == kResultOk) {
        obj = nullptr;
        if (factory->createInstance(controller_cid, Vst::IEditController::iid.data(), &obj) == kResultOk && obj) {
            auto* controller = static_cast<Vst::IEditController*>(obj);
            if (controller->initialize(static_cast<Vst::IHostApplication*>(p->host_)) == kResultOk) {
                // Stored only after initialize succeeds, so the destructor terminates only an
                // initialized controller. Without a controller, create still succeeds.
                p->controller_ = controller;
            } else {
                controller->release();
            }
        }
    }
    if (p->controller_) {
        p->component_point_ = ask<Vst::IConnectionPoint>(p->component_);
        p->controller_point_ = ask<Vst::IConnectionPoint>(p->controller_);
        // The two are connected only if both have a connection point; the destructor tests the
        // same pair before disconnecting.
        if (p->component_point_ && p->controller_point_) {
            p->component_point_->connect(p->controller_point_);
            p->controller_point_->connect(p->component_point_);
        }
    }
    return p;
}

bool PluginInstance::setup(double sample_rate, int32 max_block, int32 sample_size, int32 process_mode) {
    if (processor_->canProcessSampleSize(sample_size) != kResultTrue) return false;
    Vst::SpeakerArrangement stereo_in = Vst::SpeakerArr::kStereo, stereo_out = Vst::SpeakerArr::kStereo;
    // The answer is not checked, so a processor that declines stereo does not make setup fail;
    // only the sample size and setupProcessing decide.
    processor_->setBusArrangements(&stereo_in, 1, &stereo_out, 1);
    Vst::ProcessSetup setup{process_mode, sample_size, max_block, sample_rate};
    return processor_->setupProcessing(setup) == kResultOk;
}

bool PluginInstance::activate() {
    if (component_->setActive(true) != kResultOk) return false;
    active_ = true;
    processor_->setProcessing(true);
    // Set whatever setProcessing returned, so the destructor sends the matching stop before
    // setActive(false).
    processing_ = true;
    return true;
}

// Runs in reverse order of setup: processing stops, then the component is deactivated, and the
// peers are disconnected before either is terminated.
PluginInstance::~PluginInstance() {
    if (processing_) processor_->setProcessing(false);
    if (active_) component_->setActive(false);
    if (component_point_ && controller_point_) {
        component_point_->disconnect(controller_point_);
        controller_point_->disconnect(component_point_);
    }
    if (component_point_) component_point_->release();
    if (controller_point_) controller_point_->release();
    if (controller_) {
        controller_->terminate();
        controller_->release();
    }
    if (processor_) processor_->release();
    if (component_) {
        component_->terminate();
        component_->release();
    }
    if (host_) host_->release();
}

}  // namespace Steinberg::Hosting

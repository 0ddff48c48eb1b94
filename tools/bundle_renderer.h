// The offline renderer's real mode: TOLVANEK.vst3 loaded like a host loads it, driven through
// IAudioProcessor with parameter points at their sample offsets, and its bundle report (--info).
//
// Slider values are plain values; they reach the plug-in as normalized host values (the controller's
// mapping when the bundle makes a controller, else the same mapping from the descriptor).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hosting/module.h"
#include "hosting/plugin_instance.h"
#include "platform/folders.h"
#include "vst3/base/strings.h"
#include "runtime/descriptor.h"
#include "vst3/param_desc.h"

namespace tolvanek {

// A slider change at a sample of the file (0: before the first sample).
struct TimedSetting {
    int number = 0;
    double value = 0;
    int64_t sample = 0;
};

// The bundle beside the tools of this build: <build>/TOLVANEK.vst3.
inline std::string default_bundle_path() {
    std::string dir = jsfx::platform::executable_path();
    if (dir.empty()) return "TOLVANEK.vst3";
    dir.resize(dir.find_last_of('/'));
    return dir + "/../TOLVANEK.vst3";
}

class BundleRenderer {
public:
    // Loads `bundle` and sets an instance up for 64-bit offline processing. Null with a reason.
    static std::unique_ptr<BundleRenderer> open(const std::string& bundle, double rate, int32_t block,
                                                const jsfx::ProgramDescriptor& descriptor, std::string& error) {
        std::unique_ptr<BundleRenderer> r(new BundleRenderer);
        r->module_ = Steinberg::Hosting::Module::load(bundle, error);
        if (!r->module_) return nullptr;
        r->plugin_ = Steinberg::Hosting::PluginInstance::create(r->module_->factory(), error);
        if (!r->plugin_) return nullptr;
        if (!r->plugin_->setup(rate, block, Steinberg::Vst::kSample64) || !r->plugin_->activate()) {
            error = "the plug-in refused 64-bit processing at " + std::to_string(rate) + " Hz";
            return nullptr;
        }
        r->block_ = block;
        r->descs_ = jsfx::vst3::build_param_descs(descriptor);
        return r;
    }

    // Points to send, in file order of their samples (stable for equal samples).
    void schedule(std::vector<TimedSetting> settings) {
        std::stable_sort(settings.begin(), settings.end(),
                         [](const TimedSetting& a, const TimedSetting& b) { return a.sample < b.sample; });
        pending_ = std::move(settings);
    }

    // `frames` samples of the file from left/right, processed in place, in calls of at most `block`.
    void process(double* left, double* right, int64_t frames) {
        using namespace Steinberg::Vst;
        for (int64_t pos = 0; pos < frames;) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(block_, frames - pos));
            Steinberg::Hosting::ParameterChanges changes;
            while (next_ < pending_.size() && pending_[next_].sample < done_ + pos + n) {
                const TimedSetting& s = pending_[next_++];
                const int32_t offset = static_cast<int32_t>(std::max<int64_t>(0, s.sample - done_ - pos));
                changes.add(static_cast<ParamID>(s.number), offset, normalized(s.number, s.value));
            }
            double* chans[2] = {left + pos, right + pos};
            Steinberg::Hosting::StereoCall call(chans, chans, n, &changes);
            plugin_->processor()->process(call.data);
            pos += n;
        }
        done_ += frames;
    }

    uint32_t latency() const { return plugin_->processor()->getLatencySamples(); }

    // Hands a saved state chunk to the plug-in as a host restoring a project does: the component's
    // setState, then the controller's setComponentState. False when the component refuses it.
    bool load_state(const std::string& chunk) {
        Steinberg::Hosting::MemoryStream to_component;
        to_component.bytes = chunk;
        if (plugin_->component()->setState(&to_component) != Steinberg::kResultOk) return false;
        if (Steinberg::Vst::IEditController* c = plugin_->controller()) {
            Steinberg::Hosting::MemoryStream to_controller;
            to_controller.bytes = chunk;
            c->setComponentState(&to_controller);
        }
        return true;
    }

    // The plug-in's state chunk as a host saves it (the component's getState). False when it refuses.
    bool save_state(std::string& chunk) {
        Steinberg::Hosting::MemoryStream out;
        if (plugin_->component()->getState(&out) != Steinberg::kResultOk) return false;
        chunk = std::move(out.bytes);
        return true;
    }

private:
    BundleRenderer() = default;
    double normalized(int number, double plain) {
        if (Steinberg::Vst::IEditController* c = plugin_->controller())
            return c->plainParamToNormalized(static_cast<Steinberg::Vst::ParamID>(number), plain);
        const jsfx::vst3::ParamDesc* d = jsfx::vst3::find_param_desc(descs_, number);
        return d ? jsfx::vst3::to_normalized(*d, plain) : 0.0;
    }

    std::unique_ptr<Steinberg::Hosting::Module> module_;
    std::unique_ptr<Steinberg::Hosting::PluginInstance> plugin_;
    std::vector<jsfx::vst3::ParamDesc> descs_;
    std::vector<TimedSetting> pending_;
    std::size_t next_ = 0;
    int64_t done_ = 0;
    int32_t block_ = 1024;
};

// Prints what a host reads from `bundle`: factory, classes, buses, parameters and latency at 48 kHz.
// Returns 0, or 1 with a reason on standard error.
inline int print_bundle_info(const std::string& bundle) {
    using namespace Steinberg;
    using namespace Steinberg::Vst;
    std::string error;
    auto module = Hosting::Module::load(bundle, error);
    if (!module) {
        std::fprintf(stderr, "tolvanek-render: %s\n", error.c_str());
        return 1;
    }
    IPluginFactory* f = module->factory();
    PFactoryInfo fi{};
    f->getFactoryInfo(&fi);
    std::printf("module: %s\nfactory: vendor \"%s\" url \"%s\" email \"%s\" flags %d\n", module->module_path().c_str(),
                fi.vendor, fi.url, fi.email, fi.flags);
    void* obj = nullptr;
    IPluginFactory2* f2 = f->queryInterface(IPluginFactory2::iid.data(), &obj) == kResultOk
                              ? static_cast<IPluginFactory2*>(obj)
                              : nullptr;
    for (int32 i = 0; i < f->countClasses(); ++i) {
        PClassInfo2 c{};
        if (f2) {
            f2->getClassInfo2(i, &c);
        } else {
            PClassInfo c1{};
            f->getClassInfo(i, &c1);
            std::memcpy(c.cid, c1.cid, 16);
            std::memcpy(c.category, c1.category, sizeof c1.category);
            std::memcpy(c.name, c1.name, sizeof c1.name);
            c.cardinality = c1.cardinality;
        }
        std::printf("class %d: ", i);
        for (int b = 0; b < 16; ++b) std::printf("%02X", static_cast<unsigned char>(c.cid[b]));
        std::printf(" \"%s\" \"%s\" subcategories \"%s\" version \"%s\" sdk \"%s\" flags %u cardinality %d\n",
                    c.category, c.name, c.subCategories, c.version, c.sdkVersion, c.classFlags, c.cardinality);
    }
    if (f2) f2->release();

    auto plugin = Hosting::PluginInstance::create(f, error);
    if (!plugin) {
        std::fprintf(stderr, "tolvanek-render: %s\n", error.c_str());
        return 1;
    }
    for (MediaType type : {kAudio, kEvent}) {
        for (BusDirection dir : {kInput, kOutput}) {
            for (int32 b = 0; b < plugin->component()->getBusCount(type, dir); ++b) {
                BusInfo info{};
                plugin->component()->getBusInfo(type, dir, b, info);
                std::printf("bus: %s %s %d \"%s\" channels %d %s%s\n", type == kAudio ? "audio" : "event",
                            dir == kInput ? "in" : "out", b, utf16_to_utf8(info.name, 128).c_str(), info.channelCount,
                            info.busType == kMain ? "main" : "aux",
                            (info.flags & BusInfo::kDefaultActive) ? " default-active" : "");
            }
        }
    }
    if (IEditController* c = plugin->controller()) {
        for (int32 i = 0; i < c->getParameterCount(); ++i) {
            ParameterInfo p{};
            if (c->getParameterInfo(i, p) != kResultOk) continue;
            std::printf("parameter: id %u \"%s\" units \"%s\" steps %d default %.6f flags %d\n", p.id,
                        utf16_to_utf8(p.title, 128).c_str(), utf16_to_utf8(p.units, 128).c_str(), p.stepCount,
                        p.defaultNormalizedValue, p.flags);
        }
    } else {
        std::printf("parameters: the bundle made no edit controller\n");
    }
    if (plugin->setup(48000.0, 1024, kSample32) && plugin->activate()) {
        std::vector<float> l(1024), r(1024);
        float* chans[2] = {l.data(), r.data()};
        Hosting::StereoCall call(chans, chans, 1024);
        plugin->processor()->process(call.data);
    }
    std::printf("latency: %u samples at 48000 Hz\n", plugin->processor()->getLatencySamples());
    return 0;
}

}  // namespace tolvanek

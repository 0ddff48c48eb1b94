// Test doubles for the editor and its view: a program whose draw section is a test's lambda and that
// has the request and window variables, its record (460 x 690 at 60 fps), a host frame that grants or
// refuses resizes and lends a run loop, and a headless window factory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "controller_fixture.h"
#include "platform/window/window_headless.h"
#include "vst3/editor.h"
#include "vst3/view.h"

namespace view_test {

using namespace Steinberg;

class ScriptProgram final : public jsfx::Program {
public:
    ScriptProgram() : jsfx::Program(nullptr, 0, nullptr, 0, 0, 4096) {}
    void run_init() override {}
    void run_slider() override {}
    void run_block() override {}
    void run_sample() override {}
    void run_gfx() override {
        ++runs;
        seen_cap.push_back(mouse_cap);
        if (draw) draw(*this);
    }
    void run_serialize() override {}
    void clear_vars() override {}
    void enum_vars(VarCallback, void*) override {}
    double* find_var(const char* name) override {
        const std::string n = name;
        if (n == "gfx_zoom_req") return &zoom_req;
        if (n == "gfx_site_req") return &site_req;
        if (n == "gfx_open_req") return &open_req;
        if (n == "gfx_base_w") return &base_w;
        if (n == "gfx_base_h") return &base_h;
        if (n == "gfx_zoom") return &zoom;
        if (n == "gfx_zoom_os") return &zoom_os;
        if (n == "gfx_host_resize") return &host_resize;
        return jsfx::Program::find_var(name);
    }
    // Marks the framebuffer drawn with one changed pixel.
    void paint(uint32_t value, int row = 0) {
        if (!gfx || gfx->framebuffer_height() <= row) return;
        gfx->framebuffer_touched = true;
        gfx->framebuffer_bits()[row * gfx->framebuffer_row_span()] = value;
    }

    double zoom_req = 0, site_req = 0, open_req = 0, base_w = 0, base_h = 0, zoom = 0, zoom_os = 0, host_resize = 0;
    int runs = 0;
    std::vector<double> seen_cap;
    std::function<void(ScriptProgram&)> draw;
};

inline jsfx::ProgramDescriptor& script_descriptor() {
    static jsfx::ProgramDescriptor d{"Script (test)", 2, 2, 460, 690, 60, ctl_test::memo_sliders, 3, 0, "", 4096, 0, 0};
    return d;
}

inline void make_script(std::unique_ptr<jsfx::Program>& out) { out = std::make_unique<ScriptProgram>(); }

inline const jsfx::vst3::PluginRecord& script_record() {
    static const jsfx::vst3::PluginRecord r{jsfx::vst3::class_ids().processor, jsfx::vst3::class_ids().controller,
                                            [] { return static_cast<const jsfx::ProgramDescriptor*>(&script_descriptor()); },
                                            make_script, "1.6.0", nullptr};
    return r;
}

// A host frame: resizeView is granted (then the host calls onSize) or refused; it lends `loop`.
class TestFrame final : public IPlugFrame {
public:
    tresult resizeView(IPlugView* view, ViewRect* r) override {
        ++requests;
        last = *r;
        if (!grant) return kResultFalse;
        view->onSize(r);
        return kResultOk;
    }
    tresult queryInterface(const TUID iid, void** obj) override {
        if (IPlugFrame::iid.equals(iid) || FUnknown::iid.equals(iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (offer_loop && Linux::IRunLoop::iid.equals(iid)) {
            *obj = static_cast<Linux::IRunLoop*>(&loop);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    bool grant = true;
    bool offer_loop = true;
    int requests = 0;
    ViewRect last;
    ctl_test::RecordingRunLoop loop;
};

inline jsfx::platform::HeadlessWindow*& last_window() {
    static jsfx::platform::HeadlessWindow* w = nullptr;
    return w;
}

inline std::unique_ptr<jsfx::platform::Window> make_headless(uint64_t, int w, int h, const std::string&,
                                                             jsfx::platform::WindowListener& listener) {
    auto window = std::make_unique<jsfx::platform::HeadlessWindow>(listener, w, h);
    last_window() = window.get();
    return window;
}

// A temporary folder for the preference file (JSFX_PREFERENCES_DIR points at it while it lives).
struct PreferenceFolder {
    PreferenceFolder() {
        char t[] = "/tmp/view_test_prefs_XXXXXX";
        path = mkdtemp(t) ? t : "";
        setenv("JSFX_PREFERENCES_DIR", path.c_str(), 1);
    }
    ~PreferenceFolder() {
        unsetenv("JSFX_PREFERENCES_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file() const { return path + "/Script-ui-scale.txt"; }
    std::string path;
};

// A connected pair of the script program with a view of its own in a headless window.
struct ViewRig {
    PreferenceFolder prefs;
    ctl_test::Pair pair{script_record()};
    jsfx::vst3::View view{*pair.controller, 460, 690};
    jsfx::platform::HeadlessWindow window{view, 460, 690};

    ViewRig() { view.set_window(&window); }
    ScriptProgram& program() { return static_cast<ScriptProgram&>(pair.program()); }
};

}  // namespace view_test

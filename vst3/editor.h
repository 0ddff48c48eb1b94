// jsfx::vst3::Editor: the plug-in view the controller hands to the host. On attach it makes a child
// window of the host's parent and the View inside it, and drives both from the host's run loop (a
// timer at the program's frame rate and the window connection's descriptor); no thread of its own.
// It keeps the size at least the minimum, follows the host's size changes and asks the host for a new
// size when the zoom changes.
//
// Invariants:
// - [UI thread] every entry point; nothing here blocks except a pop-up menu or the modal file chooser.
// - While one of our callbacks runs (timer, descriptor, a host call that reached the view), `removed`
//   only marks the editor for closing and cancels an open menu; the window, the view and the run-loop
//   handlers go when that callback returns, so nothing is destroyed under its own feet.
// - After `removed` no run-loop handler of ours is registered and late callbacks do nothing.
// - The editor holds a reference on its controller, so the controller outlives it.
#pragma once

#include <memory>

#include "platform/window/window.h"
#include "vst3/abi/iplugview.h"
#include "vst3/base/fobject.h"
#include "vst3/base/timer.h"

namespace jsfx::vst3 {

class Controller;
class View;
class WindowEvents;

class Editor final : public Steinberg::FObject,
                     public Steinberg::IPlugView,
                     public Steinberg::IPlugViewContentScaleSupport,
                     public Steinberg::ITimerCallback {
public:
    using WindowFactory = std::unique_ptr<platform::Window> (*)(uint64_t parent, int width, int height,
                                                                const std::string& name,
                                                                platform::WindowListener& listener);

    // The size is raised to the minimum; windows come from `factory` (X11 unless a test gives another).
    Editor(Controller& controller, int width, int height, WindowFactory factory = platform::create_x11_window);
    ~Editor() override;

    // The smallest size: half the descriptor's editor size (at most 480 x 360; 480 x 360 when it has
    // none) times the controller's scale.
    int minimum_width() const;
    int minimum_height() const;
    // Asks the host for this size (raised to the minimum); resizes itself when the host has no frame or
    // refuses.
    void request_resize(int width, int height);

    // ---- IPlugView ----
    Steinberg::tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
    // "X11EmbedWindowID" only; kResultFalse when already open, without a parent window or display,
    // or without a run loop from the frame.
    Steinberg::tresult attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult removed() override;
    Steinberg::tresult onWheel(float distance) override;
    Steinberg::tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult onFocus(Steinberg::TBool state) override;
    Steinberg::tresult setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult canResize() override;
    Steinberg::tresult checkSizeConstraint(Steinberg::ViewRect* rect) override;
    // ---- IPlugViewContentScaleSupport ----
    Steinberg::tresult setContentScaleFactor(ScaleFactor factor) override;
    // ---- FUnknown ----
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return ref_add(); }
    Steinberg::uint32 release() override { return ref_release(); }

    // [run loop] The frame timer: one tick, then the window's events.
    void onTimer(Steinberg::Timer* timer) override;
    // [run loop] The window connection became readable.
    void on_events();

    bool is_open() const { return view_ != nullptr; }
    View* view() const { return view_.get(); }
    platform::Window* window() const { return window_.get(); }
    const Steinberg::ViewRect& rect() const { return rect_; }
    float content_scale() const { return content_scale_; }

private:
    class Busy;
    void close_now();
    Steinberg::tresult key_event(bool down, Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers);

    Controller& controller_;
    WindowFactory factory_;
    Steinberg::ViewRect rect_;
    float content_scale_ = 1.0f;
    Steinberg::IPlugFrame* frame_ = nullptr;            // counted reference
    Steinberg::Linux::IRunLoop* run_loop_ = nullptr;    // counted reference while open
    Steinberg::Timer* timer_ = nullptr;                 // counted reference while open
    WindowEvents* events_ = nullptr;                    // counted reference while registered
    std::unique_ptr<View> view_;
    std::unique_ptr<platform::Window> window_;
    int busy_ = 0;
    bool close_pending_ = false;
};

}  // namespace jsfx::vst3

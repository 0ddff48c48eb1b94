/*
 * Connects the host's plug-in view calls to a `View` and a native X11 window. `attached` needs a
 * frame that offers a run loop; it builds the view, then the window, then the timer and the
 * descriptor handler that drive them. Timer ticks, window events and keys each run under a `Busy`
 * guard, because the host may call `removed` while one is still on the stack. The close then waits
 * for the last guard to end, and `close_now` takes everything down in a fixed order.
 */
#include "vst3/editor.h"

#include <algorithm>
#include <cstring>

#include "platform/launch.h"
#include "vst3/controller.h"
#include "vst3/view.h"
#include "vst3/zoom.h"

namespace jsfx::vst3 {

using namespace Steinberg;

// The run loop's handler for the window connection's descriptor; it outlives the editor when the
// host keeps it, and does nothing once the editor has let go.
class WindowEvents final : public FObject, public Linux::IEventHandler {
public:
    explicit WindowEvents(Editor* owner) : owner(owner) {}
    void onFDIsSet(Linux::FileDescriptor) override {
        // The owner is null once the editor has closed or registration has failed; a late call
        // from the host then ends here.
        if (owner) owner->on_events();
    }
    tresult queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (FUnknown::iid.equals(iid) || Linux::IEventHandler::iid.equals(iid)) {
            addRef();
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

    Editor* owner;
};

// Marks one of our callbacks as running; the last one to end carries out a close asked for meanwhile.
class Editor::Busy {
public:
    explicit Busy(Editor& e) : e_(e) {
        // This reference keeps the editor alive if the host drops its own during the callback.
        e_.addRef();
        ++e_.busy_;
    }
    ~Busy() {
        // Guards can nest, so only the outermost one, which brings the count to 0, carries out the
        // postponed close. The release comes last because it may destroy the editor.
        if (--e_.busy_ == 0 && e_.close_pending_) e_.close_now();
        e_.release();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Editor& e_;
};

namespace {

// Virtual key codes of the host's key calls.
platform::NamedKey named_key_of(int16 code) {
    using K = platform::NamedKey;
    switch (code) {
        case 1: return K::back;
        case 2: return K::tab;
        case 4: return K::return_key;
        case 6: return K::escape;
        case 7: return K::space;
        case 9: return K::end;
        case 10: return K::home;
        case 11: return K::left;
        case 12: return K::up;
        case 13: return K::right;
        case 14: return K::down;
        case 15: return K::page_up;
        case 16: return K::page_down;
        case 19: return K::enter;
        case 21: return K::insert;
        case 22: return K::delete_key;
        // Other codes have no named key, but `key_event` still passes their character to the view.
        default: return K::none;
    }
}

int minimum_side(int descriptor_side, int cap, double scale) {
    // Half the descriptor's side, at most `cap`, or `cap` itself when the descriptor gives none.
    // With a cap of 480 and scale 1, a width of 800 gives 400 and a width of 1200 gives 480.
    const int half = descriptor_side > 0 ? std::min(descriptor_side / 2, cap) : cap;
    return round_size(scale * half);
}

}  // namespace

Editor::Editor(Controller& controller, int width, int height, WindowFactory factory)
    : controller_(controller), factory_(factory) {
    // Held until the end of the destructor, since closing still writes sizes to the controller and
    // calls `editor_closed`.
    controller_.addRef();
    rect_.right = std::max(width, minimum_width());
    rect_.bottom = std::max(height, minimum_height());
}

Editor::~Editor() {
    close_pending_ = false;
    // Clears the count so that nothing postpones the close any more; the view, window and run loop
    // must go now.
    busy_ = 0;
    close_now();
    // `close_now` returns early for an editor without a view, so one that was created but never
    // attached clears the controller's pointer here.
    if (controller_.open_editor() == this) controller_.editor_closed(this);
    if (frame_) frame_->release();
    controller_.release();
}

int Editor::minimum_width() const {
    return minimum_side(controller_.descriptor().editor_width, 480, controller_.os_scale);
}

int Editor::minimum_height() const {
    return minimum_side(controller_.descriptor().editor_height, 360, controller_.os_scale);
}

void Editor::request_resize(int width, int height) {
    ViewRect r;
    r.right = std::max(width, minimum_width());
    r.bottom = std::max(height, minimum_height());
    // When the host accepts, the new size is left to its own `onSize` call. Without a frame, or
    // after a refusal, the editor applies the size itself.
    if (frame_ && frame_->resizeView(this, &r) == kResultOk) return;
    onSize(&r);
}

tresult Editor::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult Editor::attached(void* parent, FIDString type) {
    if (view_ || !parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    IPtr<Linux::IRunLoop> loop = query<Linux::IRunLoop>(frame_);
    if (!loop) return kResultFalse;  // nothing would drive the window
    const int w = rect_.getWidth(), h = rect_.getHeight();
    try {
        view_ = std::make_unique<View>(controller_, w, h);
    } catch (...) {
        return kResultFalse;
    }
    // The window gets a reference to the view, so the view must exist first and outlive it. A
    // missing factory counts as a failed window, and the view is dropped again.
    window_ = factory_ ? factory_(reinterpret_cast<uintptr_t>(parent), w, h,
                                  program_short_name(controller_.descriptor().display_name), *view_)
                       : nullptr;
    if (!window_) {
        view_.reset();
        return kResultFalse;
    }
    view_->set_window(window_.get());
    run_loop_ = loop.get();
    run_loop_->addRef();
    timer_ = Timer::create(this, static_cast<uint32>(View::timer_period_ms(controller_.descriptor())), run_loop_);
    if (window_->event_fd() >= 0) {
        events_ = new (std::nothrow) WindowEvents(this);
        // If registration fails, the window still gets its events, because `onTimer` dispatches
        // them too, only at the timer's pace.
        if (events_ && run_loop_->registerEventHandler(events_, window_->event_fd()) != kResultOk) {
            events_->owner = nullptr;
            events_->release();
            events_ = nullptr;
        }
    }
    controller_.attach_run_loop(run_loop_);
    return kResultTrue;
}

tresult Editor::removed() {
    if (!view_) return kResultFalse;
    if (busy_ > 0) {
        // A callback is still using the view and window, so only the request is noted and `Busy`
        // closes later. The host gets kResultOk at once, and the popup is cancelled so that it
        // does not hold up that callback.
        close_pending_ = true;
        if (window_) window_->cancel_popup();
        return kResultOk;
    }
    close_now();
    return kResultOk;
}

void Editor::close_now() {
    close_pending_ = false;
    if (!view_) return;
    // Kept so that the next `createView` opens at the size the user left.
    controller_.editor_width = rect_.getWidth();
    controller_.editor_height = rect_.getHeight();
    controller_.editor_closed(this);
    if (timer_) {
        timer_->stop();
        timer_->release();
        timer_ = nullptr;
    }
    if (events_) {
        // Cut before unregistering, because the host may hold its own reference to the handler and
        // call it again.
        events_->owner = nullptr;
        if (run_loop_) run_loop_->unregisterEventHandler(events_);
        events_->release();
        events_ = nullptr;
    }
    // Released after the timer and the handler, since unregistering the handler still needs the
    // loop.
    if (run_loop_) {
        controller_.detach_run_loop(run_loop_);
        run_loop_->release();
        run_loop_ = nullptr;
    }
    // The window goes before the view it refers to.
    window_.reset();
    view_.reset();
}

void Editor::onTimer(Timer*) {
    if (!view_ || close_pending_) return;
    Busy busy(*this);
    if (window_ && window_->alive()) view_->tick();
    // The tick may have led to `removed`, so the pending close is checked again before more events
    // are handled.
    if (window_ && !close_pending_) window_->dispatch_events();
    platform::reap_children();
}

void Editor::on_events() {
    if (!window_ || close_pending_) return;
    Busy busy(*this);
    window_->dispatch_events();
}

tresult Editor::onWheel(float) { return kResultFalse; }

tresult Editor::key_event(bool down, char16 key, int16 keyCode, int16 modifiers) {
    if (!view_) return kResultFalse;
    Busy busy(*this);
    platform::KeyEvent ev;
    ev.down = down;
    ev.key = named_key_of(keyCode);
    ev.character = static_cast<uint32_t>(key);
    // Bits 1, 2 and 8 are passed on and others are dropped: a value of 9 gives shift and control.
    if (modifiers & 1) ev.modifiers |= platform::modifier::shift;
    if (modifiers & 2) ev.modifiers |= platform::modifier::alt;
    if (modifiers & 8) ev.modifiers |= platform::modifier::control;
    return view_->on_key(ev) ? kResultTrue : kResultFalse;
}

tresult Editor::onKeyDown(char16 key, int16 keyCode, int16 modifiers) { return key_event(true, key, keyCode, modifiers); }

tresult Editor::onKeyUp(char16 key, int16 keyCode, int16 modifiers) { return key_event(false, key, keyCode, modifiers); }

tresult Editor::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    *size = rect_;
    return kResultOk;
}

tresult Editor::onSize(ViewRect* newSize) {
    if (!newSize) return kInvalidArgument;
    // Stored even before attaching, so `attached` opens the window at the last size the host set.
    rect_ = *newSize;
    if (view_) view_->set_size(rect_.getWidth(), rect_.getHeight());
    if (window_) window_->set_size(rect_.getWidth(), rect_.getHeight());
    return kResultOk;
}

tresult Editor::onFocus(TBool) { return kResultOk; }

tresult Editor::setFrame(IPlugFrame* frame) {
    // The new frame is referenced before the old one is released, so setting the same frame again
    // cannot drop its last reference. Null just lets the old one go.
    if (frame) frame->addRef();
    if (frame_) frame_->release();
    frame_ = frame;
    return kResultOk;
}

tresult Editor::canResize() { return kResultTrue; }

tresult Editor::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    // The left and top edges stay put and the far edges move: with a minimum width of 400, a rect
    // from 100 to 300 ends at 500.
    if (rect->right - rect->left < minimum_width()) rect->right = rect->left + minimum_width();
    if (rect->bottom - rect->top < minimum_height()) rect->bottom = rect->top + minimum_height();
    return kResultOk;
}

tresult Editor::setContentScaleFactor(ScaleFactor factor) {
    content_scale_ = factor;
    return kResultOk;
}

tresult Editor::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (answer_interface<IPlugViewContentScaleSupport>(iid, obj, this)) return kResultOk;
    if (answer_interface<IPlugView>(iid, obj, this)) return kResultOk;
    // COM rules ask for the same FUnknown pointer each time, and the cast picks the IPlugView base
    // for it.
    if (FUnknown::iid.equals(iid)) {
        addRef();
        *obj = static_cast<IPlugView*>(this);
        return kResultOk;
    }
    return kNoInterface;
}

}  // namespace jsfx::vst3

// Steinberg::Timer: a periodic callback on the host's main run loop.
//
// Linux has no process-wide main run loop: the host lends one (Linux::IRunLoop) through its context
// or an editor's frame. A timer is created with the run loop known at the time, or with none; it can
// be moved onto a run loop later (attach). A timer without a run loop never fires by itself: its owner
// drives it from calls the host makes on its main thread (poll), at most once per period.
//
// Invariants: the callback runs only on the thread that drives the run loop (or calls poll); after
// stop (or destruction) it never runs again, even when the host still holds the handler for a while.
#pragma once

#include <memory>

#include "platform/vst3/iplugview.h"

namespace Steinberg {

class Timer;

class ITimerCallback {
public:
    virtual void onTimer(Timer* timer) = 0;

protected:
    ~ITimerCallback() = default;
};

class Timer {
public:
    // A timer of `milliseconds` (at least 1) calling `callback`; registered with `run_loop` when one is
    // given and it accepts the timer. Null when memory runs out.
    static std::unique_ptr<Timer> create(ITimerCallback* callback, uint32 milliseconds, Linux::IRunLoop* run_loop);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // [main thread] Moves the timer onto `run_loop` (leaving an earlier one). False when the run loop
    // refuses it; the timer then runs on none.
    bool attach(Linux::IRunLoop* run_loop);
    // [main thread] Leaves `run_loop` when the timer runs on it (an editor frame going away).
    void detach(Linux::IRunLoop* run_loop);
    bool on_run_loop() const { return run_loop_ != nullptr; }

    // [main thread] Fires once when the timer has no run loop and a period has passed since its last
    // firing (`now_seconds` on a steady clock). True when it fired.
    bool poll(double now_seconds);
    // [main thread] No further firing.
    void stop();

    uint32 period_ms() const { return period_ms_; }

private:
    class Handler;
    Timer(ITimerCallback* callback, uint32 milliseconds);
    void fire();

    ITimerCallback* callback_;
    uint32 period_ms_;
    Handler* handler_ = nullptr;            // counted; lent to the run loop while registered
    Linux::IRunLoop* run_loop_ = nullptr;   // counted reference while registered
    double last_fire_ = -1.0e300;
    bool stopped_ = false;
};

}  // namespace Steinberg

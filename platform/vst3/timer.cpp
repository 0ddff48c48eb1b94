/*
 * Ties a callback to a run loop through a counted Handler, which can outlive its timer while the
 * host still holds it. A tick goes from the run loop to Handler::onTimer, then to fire and the
 * callback; without a run loop, poll calls the callback itself. attach and detach keep at most one
 * registration, and stop silences both paths for good.
 */
#include "platform/vst3/timer.h"

#include <new>

#include "platform/vst3/fobject.h"

namespace Steinberg {

// The object the run loop calls; it forwards to its timer until the timer lets it go.
class Timer::Handler final : public FObject, public Linux::ITimerHandler {
public:
    explicit Handler(Timer* owner) : owner_(owner) {}
    void onTimer() override {
        if (owner_) owner_->fire();
    }
    void forget() { owner_ = nullptr; }

    tresult queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (FUnknown::iid.equals(iid) || Linux::ITimerHandler::iid.equals(iid)) {
            Linux::ITimerHandler* as = this;
            as->addRef();
            *obj = as;
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

private:
    Timer* owner_;
};

Timer::Timer(ITimerCallback* callback, uint32 milliseconds)
    : callback_(callback), period_ms_(milliseconds > 0 ? milliseconds : 1) {}

std::unique_ptr<Timer> Timer::create(ITimerCallback* callback, uint32 milliseconds, Linux::IRunLoop* run_loop) {
    std::unique_ptr<Timer> timer(new (std::nothrow) Timer(callback, milliseconds));
    if (!timer) return nullptr;
    timer->handler_ = new (std::nothrow) Handler(timer.get());
    if (!timer->handler_) return nullptr;
    if (run_loop) timer->attach(run_loop);
    return timer;
}

Timer::~Timer() {
    // Unregisters while the handler is still whole; forget then clears its owner, so a late tick
    // finds null instead of a destroyed timer.
    stop();
    if (handler_) {
        handler_->forget();
        handler_->release();
    }
}

bool Timer::attach(Linux::IRunLoop* run_loop) {
    if (stopped_ || !run_loop || !handler_) return false;
    if (run_loop == run_loop_) return true;
    detach(run_loop_);
    if (run_loop->registerTimer(handler_, period_ms_) != kResultOk) return false;
    run_loop->addRef();
    run_loop_ = run_loop;
    return true;
}

void Timer::detach(Linux::IRunLoop* run_loop) {
    if (!run_loop_ || run_loop != run_loop_) return;
    run_loop_->unregisterTimer(handler_);
    run_loop_->release();
    run_loop_ = nullptr;
}

bool Timer::poll(double now_seconds) {
    if (stopped_ || run_loop_) return false;
    // With a 20 ms period and a last firing at 5.000, a poll at 5.015 returns false and one at
    // 5.030 fires. The negated test also keeps a NaN time from firing.
    if (!(now_seconds - last_fire_ >= period_ms_ * 0.001)) return false;
    // Set before the callback, so a nested poll with the same time does not fire again.
    last_fire_ = now_seconds;
    if (callback_) callback_->onTimer(this);
    return true;
}

void Timer::stop() {
    detach(run_loop_);
    stopped_ = true;
}

void Timer::fire() {
    if (!stopped_ && callback_) callback_->onTimer(this);
}

}  // namespace Steinberg

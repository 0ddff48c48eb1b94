/*
 * Ties a callback to a host run loop: create registers the timer, onTimer passes ticks on, and
 * stop undoes the registration and gives the loop's reference back.
 */
#include "vst3/base/timer.h"

#include <new>

namespace Steinberg {

Timer::Timer(ITimerCallback* callback, Linux::IRunLoop* run_loop) : callback_(callback), run_loop_(run_loop) {}

Timer* Timer::create(ITimerCallback* callback, uint32 milliseconds, Linux::IRunLoop* run_loop) {
    if (!callback || !run_loop) return nullptr;
    Timer* timer = new (std::nothrow) Timer(callback, run_loop);
    if (!timer) return nullptr;
    run_loop->addRef();
    // A period of 0 is raised to 1 ms.
    if (run_loop->registerTimer(timer, milliseconds > 0 ? milliseconds : 1) != kResultOk) {
        // Cleared before the release, so that the destructor's stop neither unregisters a timer
        // the loop refused nor releases the loop twice.
        timer->run_loop_ = nullptr;
        run_loop->release();
        timer->release();
        return nullptr;
    }
    return timer;
}

Timer::~Timer() { stop(); }

void Timer::stop() {
    Linux::IRunLoop* loop = run_loop_;
    if (!loop) return;
    // Both members are cleared before the loop is called, so a nested stop returns at once and a
    // late tick finds no callback.
    run_loop_ = nullptr;
    callback_ = nullptr;
    loop->unregisterTimer(this);
    loop->release();
}

void Timer::onTimer() {
    if (callback_) callback_->onTimer(this);
}

tresult Timer::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (FUnknown::iid.equals(iid) || Linux::ITimerHandler::iid.equals(iid)) {
        addRef();
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    return kNoInterface;
}

}  // namespace Steinberg

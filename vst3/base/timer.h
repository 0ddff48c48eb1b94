// Steinberg::Timer: a repeating timer on the host's Linux run loop (Linux has no process-wide main
// loop; the run loop comes from the host context or the editor's frame).
//
// [main thread] create, stop and the callbacks all run on the run loop's thread.
#pragma once

#include "vst3/base/fobject.h"
#include "vst3/abi/iplugview.h"

namespace Steinberg {

class Timer;

class ITimerCallback {
public:
    virtual void onTimer(Timer* timer) = 0;

protected:
    ~ITimerCallback() = default;
};

class Timer final : public FObject, public Linux::ITimerHandler {
public:
    // A running timer calling `callback` every `milliseconds` (at least 1), or null when there is no
    // run loop, no callback, or the run loop refuses it. The caller owns one reference and calls stop
    // before letting it go.
    static Timer* create(ITimerCallback* callback, uint32 milliseconds, Linux::IRunLoop* run_loop);
    ~Timer() override;

    // Unregisters from the run loop; no callback follows. Repeated calls do nothing.
    void stop();

    void onTimer() override;
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

private:
    Timer(ITimerCallback* callback, Linux::IRunLoop* run_loop);
    ITimerCallback* callback_;
    Linux::IRunLoop* run_loop_;  // counted reference while registered
};

}  // namespace Steinberg

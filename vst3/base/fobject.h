// FObject: the reference count shared by our implementations of the VST3 interfaces.
//
// An object starts with one reference, owned by whoever created it; the release that brings the
// count to zero deletes it through the virtual destructor (the interfaces themselves have none).
#pragma once

#include <atomic>

#include "vst3/abi/funknown.h"

namespace Steinberg {

class FObject {
public:
    FObject() = default;
    FObject(const FObject&) = delete;
    FObject& operator=(const FObject&) = delete;
    virtual ~FObject() = default;

    uint32 reference_count() const { return refs_.load(std::memory_order_acquire); }

protected:
    uint32 ref_add() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 ref_release() {
        const uint32 left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<uint32> refs_{1};
};

}  // namespace Steinberg

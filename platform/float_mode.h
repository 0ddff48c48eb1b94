// Flush-to-zero and denormals-are-zero for the audio thread, restored on scope exit.
#pragma once

#include <cstdint>

namespace jsfx::platform {

// Sets the FTZ and DAZ bits of the SSE control register for its lifetime.
class DenormalsOff {
public:
    DenormalsOff();
    ~DenormalsOff();
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

private:
    uint32_t saved_;
};

}  // namespace jsfx::platform

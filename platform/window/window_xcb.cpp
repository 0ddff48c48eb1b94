/*
 * Answers every window request with null and reports zero traffic.
 */
#include "platform/window/window.h"

namespace jsfx::platform {

std::unique_ptr<Window> create_x11_window(uint64_t, int, int, WindowListener&) { return nullptr; }
WindowTraffic x11_traffic() { return {}; }

}  // namespace jsfx::platform

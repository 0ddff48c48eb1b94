// The key codes the program receives: fixed codes for the named keys (several characters packed
// big-endian, like 'left'), the typed character for every other key, nothing for control characters.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

namespace jsfx::vst3 {

// The code of a key event; 0 when the key gives none.
int32_t key_code(platform::NamedKey key, uint32_t character);

}  // namespace jsfx::vst3

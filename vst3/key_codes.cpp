/*
 * Turns a key event into one integer by switching on the named key first and falling back to the
 * typed character when there is none.
 */
#include "vst3/key_codes.h"

namespace jsfx::vst3 {

namespace {
constexpr int32_t chars(const char* s) {
    int32_t v = 0;
    // Each step moves the earlier characters up one byte: "up" gives 117 * 256 + 112 = 30064. Four
    // ASCII characters are the most that fit an int32_t.
    for (; *s; ++s) v = v * 256 + static_cast<unsigned char>(*s);
    return v;
}
}  // namespace

int32_t key_code(platform::NamedKey key, uint32_t character) {
    using K = platform::NamedKey;
    switch (key) {
        case K::back: return 8;
        case K::tab: return 9;
        case K::return_key:
        case K::enter: return 13;
        case K::escape: return 27;
        case K::space: return 32;
        case K::end: return chars("end");
        case K::home: return chars("home");
        case K::left: return chars("left");
        case K::up: return chars("up");
        case K::right: return chars("rght");
        case K::down: return chars("down");
        case K::page_up: return chars("pgup");
        case K::page_down: return chars("pgdn");
        case K::insert: return chars("ins");
        case K::delete_key: return chars("del");
        case K::none: break;
    }
    // Control characters below 32 and values past the last Unicode code point, 0x10FFFF, give 0.
    return character >= 32 && character < 0x110000 ? static_cast<int32_t>(character) : 0;
}

}  // namespace jsfx::vst3

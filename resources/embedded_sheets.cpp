/*
 * Wraps the byte ranges between the linked-in begin and end symbols as a fixed table of sheets,
 * which callers reach by id and never own.
 */
#include "resources/embedded_sheets.h"

extern "C" {
extern const uint8_t tolvanek_sheet_0_begin[], tolvanek_sheet_0_end[];
extern const uint8_t tolvanek_sheet_1_begin[], tolvanek_sheet_1_end[];
extern const uint8_t tolvanek_sheet_2_begin[], tolvanek_sheet_2_end[];
extern const uint8_t tolvanek_sheet_3_begin[], tolvanek_sheet_3_end[];
}

namespace tolvanek::resources {

namespace {
Sheet make(const char* name, const uint8_t* begin, const uint8_t* end) {
    return Sheet{name, begin, static_cast<uint64_t>(end - begin)};
}
}  // namespace

// The table is built once, on the first call, so the returned reference stays valid. An id outside
// 0..3 gives sheet 0: both -1 and 4 do.
const Sheet& sheet(int id) {
    static const Sheet sheets[sheet_count] = {
        make("TOLVANEK Plate.png", tolvanek_sheet_0_begin, tolvanek_sheet_0_end),
        make("TOLVANEK Parts.png", tolvanek_sheet_1_begin, tolvanek_sheet_1_end),
        make("TOLVANEK Back.png", tolvanek_sheet_2_begin, tolvanek_sheet_2_end),
        make("TOLVANEK Back Parts.png", tolvanek_sheet_3_begin, tolvanek_sheet_3_end),
    };
    return sheets[id >= 0 && id < sheet_count ? id : 0];
}

}  // namespace tolvanek::resources

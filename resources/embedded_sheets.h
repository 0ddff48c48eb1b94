// The sprite sheets compiled into the binary. Each entry is immutable for the life of the process.
#pragma once
#include <cstdint>

namespace tolvanek::resources {

struct Sheet {
    const char* name;     // file name, e.g. "TOLVANEK Plate.png"
    const uint8_t* data;  // PNG bytes
    uint64_t size;        // byte count
};

constexpr int sheet_count = 4;

// The sheets in id order: 0 plate, 1 face parts, 2 back, 3 back parts.
const Sheet& sheet(int id);

}  // namespace tolvanek::resources

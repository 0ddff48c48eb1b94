// A sheet that cannot be found: the program's embedded-file table with one sheet's id changed, so the
// first frame's lookup of that sheet fails. The table must outlive the frames that draw with it.
#pragma once

#include <algorithm>
#include <array>

#include "effect/tolvanek_program.h"

namespace tolvanek_test {

struct MissingSheet {
    std::array<jsfx::EmbeddedFile, TOLVANEK_Program::embedded_file_count> files;
    MissingSheet(TOLVANEK_Program& p, int missing) {
        std::copy_n(TOLVANEK_Program::embedded_files, files.size(), files.begin());
        files[missing].id = 1000 + missing;
        files[missing].name = "absent.png";
        static_cast<jsfx::Program&>(p).embedded_files = files.data();
    }
};

}  // namespace tolvanek_test

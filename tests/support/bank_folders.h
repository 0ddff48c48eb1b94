// Temporary shared-memory and preset folders for the user-bank tests and benchmarks; the folders are
// set as the process's folders while the object lives and removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/gmem.h"
#include "runtime/preset_store.h"

namespace tolvanek_test {

struct BankFolders {
    std::filesystem::path root;
    std::filesystem::path gmem;
    std::filesystem::path presets;

    BankFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvanek-bank-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        gmem = root / "gmem";
        presets = root / "presets";
        std::filesystem::create_directories(gmem);
        jsfx::set_gmem_folder(gmem.string());
        jsfx::set_preset_folder(presets.string());
    }
    ~BankFolders() {
        jsfx::set_gmem_folder("");
        jsfx::set_preset_folder("");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    BankFolders(const BankFolders&) = delete;
    BankFolders& operator=(const BankFolders&) = delete;

    // The bank's preset subfolder.
    std::filesystem::path bank() const { return presets / "TOLVANEK"; }
};

}  // namespace tolvanek_test

// Temporary shared-memory and preset folders for the user-bank tests, benchmarks and the fuzz target;
// the folders are set as the process's folders while the object lives and removed afterwards. Also the
// folder snapshots that show a bank operation lost or changed no file.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A preset file as the store writes it: magic, count, values.
inline std::string preset_bytes(const std::vector<double>& values) {
    std::string bytes = "QVRLPRE1";
    const auto count = static_cast<uint32_t>(values.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
    return bytes;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file of `folder` (the lock file too) with its bytes; other entries as "<not a file>".
inline std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        out[name] = it->symlink_status(ec).type() == std::filesystem::file_type::regular ? file_bytes(it->path())
                                                                                         : "<not a file>";
    }
    return out;
}

// The names in `after` that `before` does not have.
inline std::vector<std::string> added_files(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
    std::vector<std::string> added;
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) added.push_back(name);
    return added;
}

// The names of `before` that are gone from `after` or whose bytes changed.
inline std::vector<std::string> lost_or_changed(const std::map<std::string, std::string>& before,
                                                const std::map<std::string, std::string>& after) {
    std::vector<std::string> lost;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end() || it->second != bytes) lost.push_back(name);
    }
    return lost;
}

}  // namespace tolvanek_test

// Guards the user bank's folder shared by two processes (two hosts, or a host and its plug-in scanner):
// both restoring projects at the same moment lose no preset, and two saving one slot never leave it
// empty or a file half written. Each process is a forked child with a time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/slots.h"
#include "tests/effect/preset_fixture.h"
#include "tests/support/bank_folders.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using jsfx::script::mem;
using tolvanek_test::BankFolders;
using tolvanek_test::ChildProcess;
using tolvanek_test::PresetInstance;

struct PresetFile {
    std::string name;
    bool whole = false;  // magic, 86 values, nothing more
    std::vector<double> values;
};

std::vector<PresetFile> preset_files(const fs::path& folder) {
    std::vector<PresetFile> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 10 || name.compare(name.size() - 9, 9, ".qvpreset") != 0) continue;
        PresetFile f{name, false, {}};
        const std::string bytes = tolvanek_test::file_bytes(it->path());
        uint32_t count = 0;
        if (bytes.size() == 700 && bytes.compare(0, 8, "QVRLPRE1") == 0) {
            std::memcpy(&count, bytes.data() + 8, 4);
            f.whole = count == 86;
            f.values.resize(86);
            std::memcpy(f.values.data(), bytes.data() + 12, 700 - 12);
        }
        out.push_back(f);
    }
    return out;
}

constexpr int projects = 40;

// Pitch of preset k (80 of them, all different and exact in single precision).
double pitch_of(int k) { return -15 + 0.25 * k; }

// Project j, a session that never met this bank: two new presets, 2j and 2j + 1, in user slots 0 and 1.
std::string project(int j) {
    PresetInstance other;
    for (int r = 0; r < 2; ++r) {
        other.slider(1) = pitch_of(2 * j + r);
        other.p.store_snapshot(2 + r);
        *other.p.write_string(0) = "P" + std::to_string(2 * j + r);
        other.p.set_user_preset_name(r, 0);
    }
    other.p.preset_current = 2;
    return other.host.save_state();
}

// Both processes open all 40 projects, one forwards and one backwards, as two hosts opening a shared
// set of sessions at the same moment.
TEST(UserBankProcesses, TwoProcessesRestoringProjectsAtOnceLoseNoPreset) {
    constexpr int runs = 5;
    std::vector<std::string> states;
    for (int j = 0; j < projects; ++j) states.push_back(project(j));
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        BankFolders folders;
        auto restore_all = [&states](bool backwards) {
            PresetInstance session;  // keeps the process's shared-memory block between the projects
            for (int i = 0; i < projects; ++i) {
                PresetInstance t;  // a host opening one project after the other
                t.host.load_state(states[static_cast<std::size_t>(backwards ? projects - 1 - i : i)]);
            }
            return 0;
        };
        ChildProcess first([&] { return restore_all(false); }, 60);
        ChildProcess second([&] { return restore_all(true); }, 60);
        first.start();
        second.start();
        EXPECT_EQ(first.wait(), 0);
        EXPECT_EQ(second.wait(), 0);

        const std::vector<PresetFile> files = preset_files(folders.bank());
        int missing = 0;
        for (int k = 0; k < 2 * projects; ++k) {
            const bool found = std::any_of(files.begin(), files.end(), [k](const PresetFile& f) {
                return f.whole && f.values[1] == pitch_of(k) && f.values[12] == 'P';
            });
            if (!found) ++missing;
        }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(files.size(), 2u * projects);  // no preset published twice
        for (const PresetFile& f : files) EXPECT_TRUE(f.whole) << f.name;
    }
}

// The preset store's own save, from two processes into one slot under two names: after every save
// that succeeded the slot holds a whole file (the other process may have replaced it, never emptied).
// 300 saves per process here; `make stress` (TOLVANEK_STRESS set) runs the full 3,000.
TEST(UserBankProcesses, TwoProcessesSavingOneSlotNeverLeaveItEmptyOrHalfWritten) {
    const int saves = std::getenv("TOLVANEK_STRESS") ? 3000 : 300;
    BankFolders folders;
    auto saver = [&folders, saves](double marker, const char* name) {
        PresetInstance t;
        double* slot = &*jsfx::builtins::gmem(t.p, 1016);
        for (int i = 0; i < 86; ++i) slot[i] = marker;
        slot[12] = name[0];
        slot[13] = 0;
        for (int i = 0; i < saves; ++i) {
            if (t.p.call_preset_save(0, 1016, 86, 1016 + 12, 64) != 1) return 1;
            const jsfx::PresetFolderLock consistent_view(folders.bank().string(), false);
            const std::vector<PresetFile> files = preset_files(folders.bank());
            if (files.empty()) return 2;  // an empty slot after a successful save
            for (const PresetFile& f : files)
                if (!f.whole) return 3;
        }
        return 0;
    };
    fs::create_directories(folders.bank());
    ChildProcess a([&] { return saver(3, "A"); }, 60);
    ChildProcess b([&] { return saver(5, "B"); }, 60);
    a.start();
    b.start();
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    const std::vector<PresetFile> files = preset_files(folders.bank());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].whole);
    EXPECT_TRUE(files[0].values[0] == 3 || files[0].values[0] == 5);
}

// Two processes replacing the same preset, each unaware of the other's saves (both forked from one
// instance that has seen it): no version is written over unseen; each process's last version survives
// as a whole file.
TEST(UserBankProcesses, TwoProcessesReplacingOnePresetKeepBothVersions) {
    constexpr int saves = 100;
    BankFolders folders;
    PresetInstance t;  // both processes start from this instance, which has seen the shared preset
    t.p.poll_user_bank();
    t.save_preset(0, "Shared");
    auto replacer = [&t](double pitch_base, const char* name) {
        for (int i = 0; i < saves; ++i) {
            t.slider(1) = pitch_base + 0.01 * i;
            t.save_preset(static_cast<int>(t.p.preset_current) - 2, name);  // "Replace" the current preset
            if (!(t.p.preset_current >= 2)) return 1;
        }
        return 0;
    };
    ChildProcess a([&] { return replacer(-10, "A"); }, 60);
    ChildProcess b([&] { return replacer(5, "B"); }, 60);
    a.start();
    b.start();
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    const std::vector<PresetFile> files = preset_files(folders.bank());
    for (const PresetFile& f : files) EXPECT_TRUE(f.whole) << f.name;
    auto has = [&files](double pitch) {
        return std::any_of(files.begin(), files.end(), [pitch](const PresetFile& f) {
            return f.whole && std::abs(f.values[1] - pitch) < 1e-9;
        });
    };
    EXPECT_TRUE(has(-10 + 0.01 * (saves - 1)));
    EXPECT_TRUE(has(5 + 0.01 * (saves - 1)));
}

}  // namespace

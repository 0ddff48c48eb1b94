// Guards the user bank against what a hostile environment hands it: values that are not finite (from a
// state, a preset file or the shared-memory file), extension rows that do not exist but hold values,
// entries of a slot that are no preset files (foreign, unreadable, folders, FIFOs), files another
// process wrote, and a folder lock held by a stuck process. After each: every file that was there is
// still there byte for byte, no file is added that should not be, and nothing hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/gmem.h"
#include "runtime/slots.h"
#include "tests/effect/preset_fixture.h"
#include "tests/support/bank_folders.h"
#include "tests/support/child_process.h"
#include "tests/support/watchdog.h"

namespace {

namespace fs = std::filesystem;
using jsfx::script::mem;
using tolvanek_test::BankFolders;
using tolvanek_test::PresetInstance;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A whole slot's 86 values as a fresh instance stores its default sliders, with Pitch `pitch` and a name.
std::vector<double> slot_values(double pitch, const std::string& name) {
    std::vector<double> v(86, 0.0);
    const double snapshot[10] = {1, pitch, 1, 0, 0, 0, 1, 20, 20000, 0};
    const double extension[10] = {1, 100, 0, 4, 0, 4, 7, 0, -6, 1};
    std::copy(snapshot, snapshot + 10, v.begin());
    for (std::size_t i = 0; i < name.size(); ++i) v[12 + i] = static_cast<unsigned char>(name[i]);
    std::copy(extension, extension + 10, v.begin() + 76);
    return v;
}

// The state of a session that never met this bank, with user rows (slot, pitch); `damage` changes the
// instance's rows before the state is taken. The first row is the current preset.
std::string state_with_rows(const std::vector<std::pair<int, double>>& rows,
                            const std::function<void(TOLVANEK_Program&)>& damage = {}) {
    PresetInstance other;
    for (const auto& [slot, pitch] : rows) {
        other.slider(1) = pitch;
        other.p.store_snapshot(2 + slot);
        *other.p.write_string(0) = "Row " + std::to_string(slot);
        other.p.set_user_preset_name(slot, 0);
    }
    if (!rows.empty()) other.p.preset_current = 2 + rows.front().first;
    if (damage) damage(other.p);
    return other.host.save_state();
}

// Opens the project `state` in a new instance and saves it again, `times` times, as a host does when a
// project is opened and saved over and over; the last instance's current preset.
double reopen(std::string& state, int times) {
    double current = 0;
    for (int i = 0; i < times; ++i) {
        PresetInstance t;
        t.host.load_state(state);
        state = t.host.save_state();
        current = t.p.preset_current;
    }
    return current;
}

double& row_value(TOLVANEK_Program& p, int user_slot, int index) { return mem(p, p.snaps + 12 * (2 + user_slot) + index); }

TEST(UserBankDamage, ValuesThatAreNotFiniteNeverEnterTheBank) {
    struct Case {
        const char* what;
        std::function<void(BankFolders&)> prepare;  // files on disk before the project opens
        std::function<std::string()> project;
        std::size_t files_added;
        double current;  // preset_current after the project was opened five times
    } const cases[] = {
        {"a state row with a NaN", {},
         [] { return state_with_rows({{3, 2}, {0, 1}}, [](TOLVANEK_Program& p) { row_value(p, 3, 4) = nan; }); }, 1, -1},
        {"a state row with +inf in its extension row", {},
         [] {
             return state_with_rows({{0, 1}, {5, 2}}, [](TOLVANEK_Program& p) { mem(p, p.snapx + 10 * 7 + 3) = inf; });
         },
         1, 2},
        {"a state row with a NaN in its name", {},
         [] { return state_with_rows({{1, 1}}, [](TOLVANEK_Program& p) { mem(p, p.user_names + 64 + 5) = nan; }); }, 0, -1},
        {"a preset file of +inf values",
         [](BankFolders& f) { tolvanek_test::write_file(f.bank() / "01 Inf.qvpreset", tolvanek_test::preset_bytes(std::vector<double>(86, inf))); },
         [] { return state_with_rows({{0, 3}, {1, -3}}); }, 2, 3},
        {"a preset file with one NaN",
         [](BankFolders& f) {
             std::vector<double> v = slot_values(4, "NaN");
             v[80] = nan;
             tolvanek_test::write_file(f.bank() / "03 NaN.qvpreset", tolvanek_test::preset_bytes(v));
         },
         [] { return state_with_rows({{2, 4}}); }, 1, 2},
        {"a valid preset file and the same row in the state",
         [](BankFolders& f) { tolvanek_test::write_file(f.bank() / "02 Row 1.qvpreset", tolvanek_test::preset_bytes(slot_values(5, "Row 1"))); },
         [] { return state_with_rows({{1, 5}}); }, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BankFolders folders;
        if (c.prepare) c.prepare(folders);
        const auto before = tolvanek_test::folder_contents(folders.bank());
        std::string project = c.project();
        EXPECT_EQ(reopen(project, 5), c.current);
        const auto after = tolvanek_test::folder_contents(folders.bank());
        EXPECT_EQ(tolvanek_test::lost_or_changed(before, after), std::vector<std::string>{});
        std::vector<std::string> added = tolvanek_test::added_files(before, after);
        std::erase(added, jsfx::preset_folder_lock_name);
        EXPECT_EQ(added.size(), c.files_added) << testing::PrintToString(added);
    }
}

TEST(UserBankDamage, FiniteValuesPastTheRangesAreHeldInsideThem) {
    BankFolders folders;
    std::vector<double> v = slot_values(1e300, "Wide");
    v[9] = -1e9;     // Dry/Wet - 50
    v[76 + 8] = 99;  // Harmony level
    tolvanek_test::write_file(folders.bank() / "01 Wide.qvpreset", tolvanek_test::preset_bytes(v));
    std::string project = state_with_rows({{4, 1e30}});
    PresetInstance t;
    t.host.load_state(project);
    EXPECT_EQ(row_value(t.p, 0, 1), 15);
    EXPECT_EQ(row_value(t.p, 0, 9), -50);
    EXPECT_EQ(mem(t.p, t.p.snapx + 20 + 8), 6);
    EXPECT_EQ(row_value(t.p, 4, 1), 15);
    EXPECT_EQ(tolvanek_test::file_bytes(folders.bank() / "01 Wide.qvpreset"), tolvanek_test::preset_bytes(v));
}

// The block's file is the third way in: a damaged slot there is not written out as a preset file.
TEST(UserBankDamage, ADamagedSlotInTheSharedMemoryFileIsNotWrittenOut) {
    BankFolders folders;
    std::vector<double> block(1016 + 3 * 86, 0.0);
    block[1000] = 7343;
    block[1001] = 5;
    const std::vector<double> good = slot_values(2, "Good"), bad = slot_values(nan, "Bad"), huge = slot_values(inf, "Inf");
    std::copy(good.begin(), good.end(), block.begin() + 1016);
    std::copy(bad.begin(), bad.end(), block.begin() + 1016 + 86);
    std::copy(huge.begin(), huge.end(), block.begin() + 1016 + 2 * 86);
    tolvanek_test::write_file(folders.gmem / "TOLVANEK_NamedV1.gmem",
                              std::string(reinterpret_cast<const char*>(block.data()), block.size() * 8));
    PresetInstance t;  // the preset folder is missing: the bank is written out
    t.p.poll_user_bank();
    auto files = tolvanek_test::folder_contents(folders.bank());
    files.erase(jsfx::preset_folder_lock_name);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "01 Good.qvpreset");
    EXPECT_EQ(t.p.snapshot_used(2), 1);
    EXPECT_EQ(t.p.snapshot_used(3), 0);
    EXPECT_EQ(t.p.snapshot_used(4), 0);
}

// An extension row whose used flag is 0 is left out of the state; the bank must not tell the preset
// from itself by that row's values.
TEST(UserBankDamage, AnExtensionRowThatDoesNotExistIsNoPartOfItsPreset) {
    std::vector<double> v = slot_values(-2, "Flat");
    v[76] = 0;  // no extension row, but values in it
    for (int j = 77; j < 86; ++j) v[static_cast<std::size_t>(j)] = 5;
    struct Case {
        const char* what;
        bool in_file;  // else only in the shared-memory file, with no preset folder
    } const cases[] = {{"from a preset file", true}, {"from the shared-memory file", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BankFolders folders;
        if (c.in_file) {
            tolvanek_test::write_file(folders.bank() / "01 Flat.qvpreset", tolvanek_test::preset_bytes(v));
        } else {
            std::vector<double> block(1016 + 86, 0.0);
            block[1000] = 7343;
            std::copy(v.begin(), v.end(), block.begin() + 1016);
            tolvanek_test::write_file(folders.gmem / "TOLVANEK_NamedV1.gmem",
                                      std::string(reinterpret_cast<const char*>(block.data()), block.size() * 8));
        }
        std::string project;
        {
            PresetInstance a;
            a.p.poll_user_bank();
            ASSERT_EQ(a.p.snapshot_used(2), 1);
            a.p.preset_current = 2;
            project = a.host.save_state();
        }
        const auto before = tolvanek_test::folder_contents(folders.bank());
        EXPECT_EQ(reopen(project, 3), 2);
        EXPECT_EQ(tolvanek_test::folder_contents(folders.bank()), before);
    }
}

void make_fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

// Entries named like slot 0's preset file that are no preset files, or that another process wrote.
TEST(UserBankDamage, AnEntryThatIsNoPresetOfThisBankKeepsItsSlot) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;  // makes "01 Odd.qvpreset"
    } const cases[] = {
        {"another magic", [](const fs::path& p) { tolvanek_test::write_file(p, "QVRLPRE2" + std::string(700, '\1')); }},
        {"a short header", [](const fs::path& p) { tolvanek_test::write_file(p, "QVRLPRE1\x56"); }},
        {"a preset with no values", [](const fs::path& p) { tolvanek_test::write_file(p, tolvanek_test::preset_bytes({})); }},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"a FIFO", [](const fs::path& p) { make_fifo(p); }},
        {"a link to a FIFO", [](const fs::path& p) {
             make_fifo(p.parent_path() / "fifo");
             fs::create_symlink("fifo", p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tolvanek_test::Watchdog watchdog(c.what);
        BankFolders folders;
        c.make(folders.bank() / "01 Odd.qvpreset");
        const auto before = tolvanek_test::folder_contents(folders.bank());

        PresetInstance t;  // a project whose preset sits in slot 0
        t.host.load_state(state_with_rows({{0, 7}}));
        EXPECT_EQ(t.p.preset_current, 3);  // it moved to slot 1
        EXPECT_EQ(row_value(t.p, 1, 1), 7);
        t.slider(1) = -7;
        t.save_preset(0, "Zero");  // saving into the slot, as the menu does for a free local row
        EXPECT_EQ(t.p.preset_current, 4);
        EXPECT_EQ(row_value(t.p, 2, 1), -7);
        t.p.delete_user_preset(0);
        t.p.sync_user_bank();

        const auto after = tolvanek_test::folder_contents(folders.bank());
        EXPECT_EQ(tolvanek_test::lost_or_changed(before, after), std::vector<std::string>{});
        std::vector<std::string> added = tolvanek_test::added_files(before, after);
        std::erase(added, jsfx::preset_folder_lock_name);
        EXPECT_EQ(added, (std::vector<std::string>{"02 Row 0.qvpreset", "03 Zero.qvpreset"}));
    }
}

// CI runs as root, for whom no file is unreadable: the check runs in a child that drops to "nobody".
TEST(UserBankDamage, AnUnreadableFileKeepsItsSlot) {
    BankFolders folders;
    const fs::path odd = folders.bank() / "01 Mine.qvpreset";
    tolvanek_test::write_file(odd, tolvanek_test::preset_bytes(slot_values(3, "Mine")));
    ::chmod(odd.c_str(), 0);
    for (const fs::path& dir : {folders.root, folders.gmem, folders.presets, folders.bank()}) ::chmod(dir.c_str(), 0777);
    const std::string project = state_with_rows({{0, 9}});
    const std::string odd_bytes = tolvanek_test::file_bytes(odd);

    tolvanek_test::ChildProcess child(
        [&] {
            if (!tolvanek_test::drop_privileges()) return tolvanek_test::cannot_drop_privileges;
            if (tolvanek_test::file_bytes(odd) == odd_bytes) return 3;  // still readable: nothing to test
            PresetInstance t;
            t.host.load_state(project);
            if (t.p.preset_current != 3) return 4;
            t.p.delete_user_preset(0);
            t.p.sync_user_bank();
            return 0;
        },
        20);
    const int result = child.wait();
    if (result == tolvanek_test::cannot_drop_privileges) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tolvanek_test::file_bytes(odd), odd_bytes);
    EXPECT_TRUE(fs::exists(folders.bank() / "02 Row 0.qvpreset"));
}

TEST(UserBankDamage, AFifoInPlaceOfTheSharedMemoryFileHangsNothing) {
    tolvanek_test::Watchdog watchdog("an instance over a FIFO");
    BankFolders folders;
    make_fifo(folders.gmem / "TOLVANEK_NamedV1.gmem");
    make_fifo(folders.bank() / jsfx::preset_folder_lock_name);
    {
        PresetInstance a, b;
        a.p.poll_user_bank();
        a.save_preset(0, "A");
        b.p.poll_user_bank();
        EXPECT_EQ(b.p.snapshot_used(2), 1);
    }
    PresetInstance c;  // the block is made again: nothing hangs on its file either
    EXPECT_EQ(jsfx::platform::entry_kind((folders.gmem / "TOLVANEK_NamedV1.gmem").string()),
              jsfx::platform::EntryKind::other);
    EXPECT_TRUE(fs::exists(folders.bank() / "01 A.qvpreset"));
}

// Files another process wrote after this bank last read the folder are never written over.
TEST(UserBankDamage, AFileAnotherProcessJustWroteIsNeverReplaced) {
    struct Case {
        const char* what;
        bool slot_was_used;  // this bank had a preset in slot 0 that the other process replaced
    } const cases[] = {{"into a slot this bank thinks free", false}, {"over a preset this bank holds", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BankFolders folders;
        PresetInstance t;
        t.p.poll_user_bank();
        if (c.slot_was_used) t.save_preset(0, "Old");
        fs::remove(folders.bank() / "01 Old.qvpreset");
        tolvanek_test::write_file(folders.bank() / "01 Theirs.qvpreset", tolvanek_test::preset_bytes(slot_values(-5, "Theirs")));
        const auto before = tolvanek_test::folder_contents(folders.bank());
        t.slider(1) = 6;
        t.save_preset(0, "Mine");
        EXPECT_EQ(t.p.preset_current, 3);  // the save went to slot 1
        EXPECT_EQ(row_value(t.p, 1, 1), 6);
        EXPECT_EQ(row_value(t.p, 0, 1), -5);  // slot 0 is now theirs here too
        const auto after = tolvanek_test::folder_contents(folders.bank());
        EXPECT_EQ(tolvanek_test::lost_or_changed(before, after), std::vector<std::string>{});
        EXPECT_EQ(tolvanek_test::added_files(before, after), std::vector<std::string>{"02 Mine.qvpreset"});
    }
}

// A process stopped while it holds the folder lock (in a debugger, say) must not hang this one.
TEST(UserBankDamage, AFolderLockedByAStuckProcessIsPassedAfterABound) {
    tolvanek_test::Watchdog watchdog("a sync beside a held folder lock");
    BankFolders folders;
    fs::create_directories(folders.bank());
    const jsfx::platform::FileLock stuck((folders.bank() / jsfx::preset_folder_lock_name).string(), std::chrono::milliseconds(0));
    ASSERT_TRUE(stuck.locked());
    PresetInstance t;
    t.host.load_state(state_with_rows({{4, 2}}));
    EXPECT_EQ(t.p.preset_current, 6);
    EXPECT_TRUE(fs::exists(folders.bank() / "05 Row 4.qvpreset"));
}

}  // namespace

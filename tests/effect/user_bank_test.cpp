// Guards the user-preset bank shared by every instance of the process and mirrored to preset files:
// save and delete seen by another instance, loading from files into a fresh bank, writing a missing
// folder out, the merge of a loaded state (remap, lowest free slot, full bank), names, damaged files,
// and two instances working on two threads.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "runtime/gmem.h"
#include "runtime/slots.h"
#include "tests/support/bank_folders.h"
#include "tests/effect/preset_fixture.h"

namespace {

namespace fs = std::filesystem;
using jsfx::script::mem;
using tolvanek_test::BankFolders;
using tolvanek_test::file_bytes;
using tolvanek_test::PresetInstance;
using tolvanek_test::state_of_another_session;

double& bank(TOLVANEK_Program& p, double index) { return *jsfx::builtins::gmem(p, index); }

// Stores the current sliders as user slot `slot`, names it and publishes it.
void save_preset(PresetInstance& t, int slot, const std::string& name) {
    const double current = t.p.preset_current;
    t.save_preset(slot, name);
    t.p.preset_current = current;
}

std::string name_of(PresetInstance& t, int slot) {
    t.p.user_preset_name(slot, 1);
    return *t.p.read_string(1);
}


// The folder's entries but the bank's lock file.
std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename() != jsfx::preset_folder_lock_name) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A preset file as the store writes it.
void write_preset_file(const fs::path& path, const std::vector<double>& values) {
    tolvanek_test::write_file(path, tolvanek_test::preset_bytes(values));
}

TEST(UserBank, SavingSlotZeroWritesItsPresetFile) {
    BankFolders folders;
    PresetInstance t;
    t.p.poll_user_bank();
    t.slider(1) = 2;
    save_preset(t, 0, "Lead");
    EXPECT_EQ(bank(t.p, 1000), 7343);
    EXPECT_EQ(files_in(folders.bank()), std::vector<std::string>{"01 Lead.qvpreset"});
    const std::string bytes = file_bytes(folders.bank() / "01 Lead.qvpreset");
    ASSERT_EQ(bytes.size(), 700u);
    EXPECT_EQ(bytes.substr(0, 8), "QVRLPRE1");
    uint32_t count;
    std::memcpy(&count, bytes.data() + 8, 4);
    EXPECT_EQ(count, 86u);
    double values[86];
    std::memcpy(values, bytes.data() + 12, sizeof values);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[12], 'L');
    EXPECT_EQ(values[13], 'e');
    EXPECT_EQ(values[14], 'a');
    EXPECT_EQ(values[15], 'd');
    EXPECT_EQ(values[16], 0);
    EXPECT_EQ(values[76], 1);  // the extension row's used flag
}

TEST(UserBank, TwoInstancesSeeEachOthersSaveAndDelete) {
    BankFolders folders;
    PresetInstance a, b;
    a.p.poll_user_bank();
    b.p.poll_user_bank();
    a.slider(4) = -40;
    save_preset(a, 3, "Fat");
    b.p.poll_user_bank();
    EXPECT_EQ(b.p.snapshot_used(5), 1);
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 5 + 4), -40);
    EXPECT_EQ(name_of(b, 3), "Fat");
    b.p.list_user_presets();
    EXPECT_EQ(b.p.pm_un, 1);
    EXPECT_EQ(mem(b.p, b.p.pm_ulist), 3);
    EXPECT_EQ(b.p.first_free_user_slot(), 0);

    b.p.preset_current = 5;
    b.p.delete_user_preset(3);
    EXPECT_EQ(b.p.preset_current, -1);
    a.p.preset_current = 4;
    a.p.poll_user_bank();
    EXPECT_EQ(a.p.snapshot_used(5), 0);
    EXPECT_EQ(name_of(a, 3), "");
    EXPECT_EQ(a.p.preset_current, 4);  // deleting another preset leaves the current one
    EXPECT_TRUE(files_in(folders.bank()).empty());
}

// A save must not take over a revision whose change this instance has not loaded yet.
TEST(UserBank, ASaveTakesTheOtherInstancesChangesAlong) {
    BankFolders folders;
    PresetInstance a, b;
    a.p.poll_user_bank();
    b.p.poll_user_bank();
    save_preset(b, 0, "B");  // between two of a's frames
    save_preset(a, 1, "A");
    EXPECT_EQ(a.p.snapshot_used(2), 1);
    EXPECT_EQ(name_of(a, 0), "B");
    EXPECT_EQ(a.p.first_free_user_slot(), 2);
    b.p.poll_user_bank();
    EXPECT_EQ(b.p.snapshot_used(3), 1);
}

// A preset file that cannot be written loses nothing: the bank has the preset, and the next
// synchronisation publishes the local row again.
TEST(UserBank, AFailedFileWriteIsRepairedByTheNextSync) {
    BankFolders folders;
    PresetInstance a, b;
    a.p.poll_user_bank();
    b.p.poll_user_bank();
    save_preset(a, 0, "Keep");  // creates the folder
    jsfx::platform::inject_atomic_write_failure("rename", 1);
    a.slider(1) = 7;
    save_preset(a, 5, "Lost");
    EXPECT_EQ(files_in(folders.bank()), std::vector<std::string>{"01 Keep.qvpreset"});
    b.p.poll_user_bank();
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 7 + 1), 7);
    a.p.sync_user_bank();
    EXPECT_EQ(files_in(folders.bank()), (std::vector<std::string>{"01 Keep.qvpreset", "06 Lost.qvpreset"}));
    EXPECT_EQ(a.p.snapshot_used(7), 1);
}

TEST(UserBank, AFreshBankLoadsTheExistingFiles) {
    BankFolders folders;
    {
        PresetInstance a;
        a.p.poll_user_bank();
        a.slider(1) = -3;
        save_preset(a, 0, "Drop");
        a.slider(1) = 5;
        save_preset(a, 40, "Up");
    }
    fs::remove(folders.gmem / "TOLVANEK_NamedV1.gmem");  // a new shared-memory block: no magic
    PresetInstance b;
    b.p.poll_user_bank();
    EXPECT_EQ(bank(b.p, 1000), 7343);
    EXPECT_EQ(bank(b.p, 1001), 1);
    EXPECT_EQ(b.p.ub_seen_rev, 1);
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 2 + 1), -3);
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 42 + 1), 5);
    EXPECT_EQ(name_of(b, 40), "Up");
    b.p.list_user_presets();
    EXPECT_EQ(b.p.pm_un, 2);
}

TEST(UserBank, AMissingFolderIsWrittenOut) {
    BankFolders folders;
    {
        PresetInstance a;
        a.p.poll_user_bank();
        save_preset(a, 2, "");
        save_preset(a, 7, "Seven");
    }
    fs::remove_all(folders.bank());
    PresetInstance b;  // the block comes back from its file, the preset folder is gone
    b.p.poll_user_bank();
    EXPECT_EQ(files_in(folders.bank()), (std::vector<std::string>{"03 User 3.qvpreset", "08 Seven.qvpreset"}));
    EXPECT_EQ(b.p.snapshot_used(4), 1);
    EXPECT_EQ(b.p.snapshot_used(9), 1);
}

TEST(UserBank, AFileMissingFromAnExistingFolderFreesItsSlot) {
    BankFolders folders;
    PresetInstance a;
    a.p.poll_user_bank();
    save_preset(a, 1, "One");
    save_preset(a, 2, "Two");
    fs::remove(folders.bank() / "02 One.qvpreset");
    PresetInstance b;  // holds no rows of its own that would publish the slot again
    b.p.poll_user_bank();
    EXPECT_EQ(b.p.snapshot_used(3), 0);
    EXPECT_EQ(b.p.snapshot_used(4), 1);
}

TEST(UserBank, ALoadedStateMapsARowEqualToABankSlotOntoIt) {
    BankFolders folders;
    std::string state;
    PresetInstance a;
    a.p.poll_user_bank();
    a.slider(1) = 1.25;
    a.slider(4) = 33.3;  // not exact in single precision: the match is approximate
    save_preset(a, 9, "Nine");
    {
        PresetInstance other;  // no bank yet: a separate session's instance
        other.slider(1) = 1.25;
        other.slider(4) = 33.3;
        other.p.store_snapshot(2 + 5);
        *other.p.write_string(0) = "Nine";
        other.p.set_user_preset_name(5, 0);
        other.p.preset_current = 7;
        state = other.host.save_state();
    }
    PresetInstance b;
    b.host.load_state(state);
    EXPECT_EQ(b.p.preset_current, 11);
    EXPECT_EQ(b.p.snapshot_used(7), 0);  // no duplicate in slot 5
    EXPECT_EQ(b.p.snapshot_used(11), 1);
    EXPECT_EQ(files_in(folders.bank()), std::vector<std::string>{"10 Nine.qvpreset"});
}

TEST(UserBank, ADifferentRowGoesToTheLowestFreeSlot) {
    BankFolders folders;
    PresetInstance a;
    a.p.poll_user_bank();
    save_preset(a, 0, "Zero");
    a.slider(1) = 3;
    save_preset(a, 3, "Three");
    const std::string state = state_of_another_session(-9, 3);
    PresetInstance b;
    b.host.load_state(state);
    EXPECT_EQ(b.p.preset_current, 3);  // user slot 1
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 3 + 1), -9);
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 5 + 1), 3);
    a.p.poll_user_bank();
    EXPECT_EQ(mem(a.p, a.p.snaps + 12 * 3 + 1), -9);
}

TEST(UserBank, AFullBankDropsTheRowsThatFindNoSlot) {
    BankFolders folders;
    PresetInstance a;
    a.p.poll_user_bank();
    for (int s = 0; s < 98; ++s) {
        a.slider(1) = s / 10.0;
        save_preset(a, s, "P" + std::to_string(s));
    }
    const std::string state = state_of_another_session(-14, 4);
    PresetInstance b;
    b.host.load_state(state);
    EXPECT_EQ(b.p.preset_current, 100);
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 6 + 1), 0.4);
    EXPECT_EQ(b.p.first_free_user_slot(), -1);
    EXPECT_EQ(files_in(folders.bank()).size(), 98u);
}

TEST(UserBank, NamesKeepTheirFirstSixtyThreeBytes) {
    PresetInstance t;
    *t.p.write_string(0) = std::string(70, 'x');
    t.p.set_user_preset_name(4, 0);
    EXPECT_EQ(mem(t.p, t.p.user_names + 64 * 4 + 62), 'x');
    EXPECT_EQ(mem(t.p, t.p.user_names + 64 * 4 + 63), 0);
    EXPECT_EQ(name_of(t, 4), std::string(63, 'x'));
    *t.p.write_string(0) = "ab";
    t.p.set_user_preset_name(4, 0);
    EXPECT_EQ(name_of(t, 4), "ab");
    EXPECT_EQ(mem(t.p, t.p.user_names + 64 * 4 + 2), 0);
}

TEST(UserBank, ADamagedPresetFileAppliesInsideTheSliderRanges) {
    BankFolders folders;
    std::vector<double> values(86, 0.0);
    values[0] = 1;
    values[1] = 1e300;  // Pitch
    values[9] = -1e9;   // Dry/Wet
    values[76] = 1;
    values[76 + 8] = 200;  // Harmony level
    write_preset_file(folders.bank() / "05 Loud.qvpreset", values);
    PresetInstance t;
    t.p.poll_user_bank();
    ASSERT_EQ(t.p.snapshot_used(6), 1);
    t.p.apply_snapshot(6);
    EXPECT_EQ(t.slider(16), 6);
    EXPECT_EQ(t.slider(1), 15);
    EXPECT_EQ(t.slider(18), 0);
}

// The bank is read with one listing of the folder; per slot it must give what the store's own load does.
TEST(UserBank, OneListingLoadsWhatALoadPerSlotLoads) {
    BankFolders folders;
    auto values = [](double first, std::size_t count) {
        std::vector<double> v(count);
        for (std::size_t i = 0; i < count; ++i) v[i] = first + static_cast<double>(i);
        return v;
    };
    const fs::path dir = folders.bank();
    write_preset_file(dir / "01 Plain.qvpreset", values(1, 86));
    write_preset_file(dir / "02 Long.qvpreset", values(1, 100));   // more values than a slot
    write_preset_file(dir / "03 Short.qvpreset", values(1, 20));   // the rest of the slot is zeroed
    write_preset_file(dir / "04 Empty.qvpreset", {});              // gives no value: passed over
    write_preset_file(dir / "05 Bad.qvpreset", values(1, 86));
    {
        std::fstream f(dir / "05 Bad.qvpreset", std::ios::in | std::ios::out | std::ios::binary);
        f.write("XXXXXXXX", 8);  // another magic
    }
    write_preset_file(dir / "06 First.qvpreset", values(3, 86));  // two files of one slot
    write_preset_file(dir / "06 Second.qvpreset", values(5, 86));
    write_preset_file(dir / "07 .writing-1234", values(1, 86));   // a temporary file is no preset
    fs::create_directories(dir / "08 Folder.qvpreset");
    write_preset_file(dir / "98 Last.qvpreset", values(1, 86));   // slot 97
    write_preset_file(dir / "99 Past.qvpreset", values(1, 86));   // slot 98: not in the bank
    write_preset_file(dir / "00 Zero.qvpreset", values(1, 86));
    write_preset_file(dir / "1 Odd.qvpreset", values(1, 86));
    {
        std::ofstream f(dir / "10 Cut.qvpreset", std::ios::binary);
        f.write("QVRLPRE1", 8);  // ends inside the count
    }

    PresetInstance t;
    auto fill_bank = [&] {
        for (int i = 0; i < 98 * 86; ++i) bank(t.p, 1016 + i) = -7 - i % 5;
    };
    auto bank_slots = [&] {
        std::vector<double> v(98 * 86);
        for (int i = 0; i < 98 * 86; ++i) v[static_cast<std::size_t>(i)] = bank(t.p, 1016 + i);
        return v;
    };
    fill_bank();
    for (int s = 0; s < 98; ++s) {
        const bool loaded = t.p.call_preset_load(s, 1016 + 86 * s, 86) > 0;
        if (!loaded || !t.p.hold_slot_in_range(&bank(t.p, 1016 + 86 * s))) bank(t.p, 1016 + 86 * s) = 0;
    }
    const std::vector<double> expected = bank_slots();
    fill_bank();
    t.p.load_bank_slots_from_files();
    EXPECT_EQ(bank_slots(), expected);
    EXPECT_EQ(bank(t.p, 1016 + 86 * 5 + 1), expected[86 * 5 + 1]);
    EXPECT_EQ(bank(t.p, 1016 + 86 * 2 + 20), 0);
    EXPECT_EQ(bank(t.p, 1016 + 86 * 97 + 85), 1);  // "Spread" 86 held at 1
}

TEST(UserBank, OutOfRangeSlotsChangeNothing) {
    BankFolders folders;
    PresetInstance t;
    t.p.poll_user_bank();
    const double revision = bank(t.p, 1001);
    for (double slot : {-1.0, 98.0, 2.5, std::nan("")}) {
        t.p.save_user_slot(slot);
        t.p.delete_user_preset(slot);
    }
    EXPECT_EQ(bank(t.p, 1001), revision);
}

TEST(UserBank, TwoInstancesOnTwoThreadsNeverLoseASave) {
    BankFolders folders;
    PresetInstance a, b;
    a.p.poll_user_bank();
    b.p.poll_user_bank();
    const double revision = bank(a.p, 1001);
    constexpr int rounds = 40;
    std::thread ta([&] {
        for (int i = 0; i < rounds; ++i) {
            a.slider(1) = i % 10;
            save_preset(a, 1, "A");
        }
    });
    std::thread tb([&] {
        for (int i = 0; i < rounds; ++i) {
            b.slider(1) = i % 10;
            save_preset(b, 2, "B");
            b.p.poll_user_bank();
        }
    });
    ta.join();
    tb.join();
    EXPECT_EQ(bank(a.p, 1001), revision + 2 * rounds);
    EXPECT_EQ(files_in(folders.bank()), (std::vector<std::string>{"02 A.qvpreset", "03 B.qvpreset"}));
    a.p.poll_user_bank();
    EXPECT_EQ(a.p.snapshot_used(3), 1);
    EXPECT_EQ(a.p.snapshot_used(4), 1);
}

}  // namespace

namespace {

// A state read split around the shell's instance lock: the files are read before it, the read itself
// touches no file, and the files of the rows it published are written after it.
TEST(UserBankStateRead, FileWorkHappensBeforeAndAfterTheReadOnly) {
    BankFolders folders;
    PresetInstance a;
    a.p.poll_user_bank();
    save_preset(a, 0, "Zero");
    const std::string state = state_of_another_session(-9, 3);  // a row this bank does not have

    PresetInstance b;
    fs::remove(folders.bank() / "01 Zero.qvpreset");  // the files say: slot 0 is gone
    b.p.before_state_read();
    EXPECT_EQ(bank(b.p, 1016), 0);  // slot 0's used flag: gathered from the files first
    fs::remove_all(folders.bank());                     // the read itself must not need the folder
    b.host.load_state(state);
    EXPECT_FALSE(fs::exists(folders.bank()));
    EXPECT_EQ(mem(b.p, b.p.snaps + 12 * 5 + 1), -9);  // the row kept its free slot 3, in memory
    b.p.after_state_read();
    EXPECT_EQ(files_in(folders.bank()).size(), 1u);  // and its file followed
}

}  // namespace

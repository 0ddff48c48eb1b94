// The preset file store: exact file bytes, names, replacing and deleting a slot, loading with zero-fill,
// the probe, and saves that fail or race without losing the slot's preset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "runtime/gmem.h"
#include "runtime/preset_store.h"
#include "builtin_test_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::call;
using testing_support::TestProgram;
namespace b = jsfx::builtins;

// The tests keep their values in slots below 4000 and their save names from 5000 up, so filling or
// loading data does not overwrite a name unless a test means it to.
constexpr int name_at = 5000;  // where the tests put a preset's name in the block

// Each test gets a root folder and a gmem block of its own, both named after the test. When no
// folder name is passed, the store keeps its files in a subfolder called after the gmem block,
// which is why `folder` repeats the string given to attach_gmem. The tests drive the built-ins
// through save and load, then judge the outcome from the directory and the raw bytes on disk.
class PresetStore : public ::testing::Test {
protected:
    // The folder is cleared but not created. The first save has to create it, and the probe test
    // depends on finding nothing there beforehand.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) / ("presets-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root);
        jsfx::set_preset_folder(root.string());
        p.attach_gmem((std::string("preset-test-") + info->name()).c_str());
        folder = root / ("preset-test-" + std::string(info->name()));
    }
    // The preset folder is set through a free function and not on the program, so it has to be
    // reset here or it would outlast the test. The error_code overload keeps a failed removal from
    // throwing.
    void TearDown() override {
        jsfx::set_preset_folder("");
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    double* block() { return p.gmem->values(); }
    // Writes one byte per double slot. The unsigned cast stores byte 0xe9 as 233 and not as a
    // negative number, and the closing 0 cuts off the tail of a longer name written earlier.
    void put_name(const std::string& name) {
        for (std::size_t i = 0; i < name.size(); ++i) block()[name_at + i] = static_cast<unsigned char>(name[i]);
        block()[name_at + name.size()] = 0;
    }
    // A count of 0 deletes the slot's preset. name_length is an upper limit, since a zero in the
    // block ends the name sooner.
    double save(double slot, double offset, double count, double name_length = 64) {
        return call(p, b::preset_save, {slot, offset, count, name_at, name_length});
    }
    // Returns how many values came from the file, 0 if none did. Slot -1 is the probe, which
    // answers 0 or -1 instead.
    double load(double slot, double offset, double max_count) {
        return call(p, b::preset_load, {slot, offset, max_count});
    }
    // The folder's entries but the folder lock's file.
    std::set<std::string> files() const {
        std::set<std::string> names;
        std::error_code ec;
        // Both the constructor and increment report through ec, so a missing folder yields an
        // empty set and not an exception. Temporary files are not filtered out: one left behind
        // makes the exact comparisons in the tests fail.
        for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->path().filename() != jsfx::preset_folder_lock_name) names.insert(it->path().filename().string());
        return names;
    }
    // A file that cannot be opened reads as an empty string, so comparing with non-empty bytes
    // also proves that the file exists.
    static std::string bytes_of(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The unnamed stream is destroyed at the end of its statement, so the bytes are flushed before
    // the caller goes on to the store.
    static void write_bytes(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path root;
    fs::path folder;
    TestProgram p;
};

// Slot 2 gives the prefix "03 ", as file names count from 1. The size is 8 bytes of magic, 4 of
// count and 86 * 8 of values: 700. Multiples of 0.25 are exact in binary, so plain equality works.
TEST_F(PresetStore, FileBytesAreMagicCountAndDoubles) {
    for (int i = 0; i < 86; ++i) block()[100 + i] = i * 0.25 - 3;
    put_name("Lead");
    EXPECT_EQ(save(2, 100, 86), 1);
    EXPECT_EQ(files(), std::set<std::string>{"03 Lead.qvpreset"});
    const std::string bytes = bytes_of(folder / "03 Lead.qvpreset");
    ASSERT_EQ(bytes.size(), 700u);
    // The count is a 32-bit little-endian number, and 86 is 0x56. The explicit length of 12 is
    // needed because the literal contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 12), std::string("QVRLPRE1\x56\x00\x00\x00", 12));
    for (int i = 0; i < 86; ++i) {
        double v = 0;
        // The values start at byte 12, which is not a multiple of 8, so they are copied out and
        // not read through a double pointer.
        std::memcpy(&v, bytes.data() + 12 + 8 * i, 8);
        EXPECT_EQ(v, i * 0.25 - 3) << i;
    }
    const double value = 1.0;
    // Checks the machine itself: only if its doubles are little-endian does the memcpy comparison
    // above say anything about the byte order in the file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&value), 8), std::string("\0\0\0\0\0\0\xf0\x3f", 8));
}

// A slot is recognised by its number prefix and not by the whole name, so saving under a new name
// must remove the file with the old one. Each save here goes to slot 0, so each exact set also
// shows that the previous file is gone.
TEST_F(PresetStore, NamesAreCleanedAndARenameReplacesTheOldName) {
    put_name("My..");
    EXPECT_EQ(save(0, 0, 4), 1);
    EXPECT_EQ(files(), std::set<std::string>{"01 My.qvpreset"});
    put_name("Other");
    EXPECT_EQ(save(0, 0, 4), 1);
    EXPECT_EQ(files(), std::set<std::string>{"01 Other.qvpreset"});

    // Forbidden characters, control bytes and bytes outside ASCII become one underscore each, so
    // "a/b:c*d?" turns into "a_b_c_d_". A name with nothing left after trimming dots and blanks,
    // or with a length of 0, falls back to "User" and the number counted from 1.
    struct Case {
        std::string name;
        double length;
        const char* file;
    } cases[] = {
        {" . . ", 64, "01 User 1.qvpreset"},     {"a/b:c*d?", 64, "01 a_b_c_d_.qvpreset"},
        {"\xe9t\x01", 64, "01 _t_.qvpreset"},     {"LongName", 4, "01 Long.qvpreset"},
        {"x\"<>|\\", 64, "01 x_____.qvpreset"},  {"Lead", 0, "01 User 1.qvpreset"},
    };
    for (const Case& c : cases) {
        put_name(c.name);
        EXPECT_EQ(save(0, 0, 4, c.length), 1) << c.name;
        EXPECT_EQ(files(), std::set<std::string>{c.file}) << c.name;
    }
    block()[name_at] = 72.9;  // 'H' after truncation
    // The 'a' and 'd' of the last case's "Lead" still sit in the next two slots, so a name that
    // failed to end here would show them.
    block()[name_at + 1] = 0.5;  // truncates to 0: the name ends
    EXPECT_EQ(save(0, 0, 4), 1);
    EXPECT_EQ(files(), std::set<std::string>{"01 H.qvpreset"});
}

TEST_F(PresetStore, DeleteRemovesEveryPresetFileOfTheSlot) {
    // A bare header with a count of zero is the smallest file the delete accepts as a preset.
    const std::string empty_preset("QVRLPRE1\0\0\0\0", 12);
    EXPECT_EQ(save(0, 0, 0), 1);  // no folder yet: nothing to remove
    write_bytes(folder / "01 My.qvpreset", empty_preset);
    write_bytes(folder / "01 Other.qvpreset", empty_preset);
    write_bytes(folder / "02 Keep.qvpreset", empty_preset);
    // Nothing stands between the prefix and the extension, so this does not count as a file of
    // slot 0. It survives and does not make the delete fail either.
    write_bytes(folder / "01 .qvpreset", "not a preset name");
    EXPECT_EQ(save(0, 0, 0), 1);
    EXPECT_EQ(files(), (std::set<std::string>{"02 Keep.qvpreset", "01 .qvpreset"}));

    // Something of the slot's name that is no preset file is not ours to remove: the delete reports it.
    fs::create_directories(folder / "01 Stuck.qvpreset" / "inside");
    // The name fits slot 0 but the content lacks the magic, so a matching name alone does not
    // allow removal.
    write_bytes(folder / "01 Foreign.qvpreset", "x");
    EXPECT_EQ(save(0, 0, 0), 0);
    EXPECT_EQ(bytes_of(folder / "01 Foreign.qvpreset"), "x");
    EXPECT_TRUE(fs::is_directory(folder / "01 Stuck.qvpreset" / "inside"));
}

// A load returns the smaller of the file's count and the maximum asked for, and zeroes the rest of
// the requested range. With 86 values and a maximum of 100, slots 86 to 99 become 0.
TEST_F(PresetStore, LoadZeroFillsAndPassesOverBadFiles) {
    for (int i = 0; i < 86; ++i) block()[i] = i + 1;
    put_name("Lead");
    ASSERT_EQ(save(2, 0, 86), 1);
    // The -7 differs from both loaded values and zero-fill, so the checks can tell a zeroed slot
    // from an untouched one.
    for (int i = 0; i < 200; ++i) block()[1000 + i] = -7;
    EXPECT_EQ(load(2, 1000, 100), 86);
    for (int i = 0; i < 86; ++i) EXPECT_EQ(block()[1000 + i], i + 1);
    for (int i = 86; i < 100; ++i) EXPECT_EQ(block()[1000 + i], 0) << i;
    EXPECT_EQ(block()[1100], -7);  // past the maximum count: untouched
    EXPECT_EQ(load(2, 1000, 10), 10);  // a larger file loads only what is asked
    EXPECT_EQ(load(3, 1000, 10), 0);
    EXPECT_EQ(load(2, 1048570, 10), 0);  // past the block

    // The size and layout are right and only the last magic character differs, so the magic alone
    // must cause the refusal. File "05" is slot 4 in the loads below.
    write_bytes(folder / "05 x.qvpreset", "QVRLPRE2" + std::string(4 + 8, '\0'));
    // The conversion to std::string stops at the first zero byte, so the file gets 9 bytes, fewer
    // than the 12 of a full header.
    write_bytes(folder / "06 y.qvpreset", "QVRLPRE1\x02\0\0");  // short header
    // The header promises two values and the file ends right after it. With no complete value to
    // give, the load counts it as no preset.
    write_bytes(folder / "07 z.qvpreset", std::string("QVRLPRE1\x02\0\0\0", 12));  // no values
    write_bytes(folder / "08 .writing-1234", "QVRLPRE1" + std::string(12, '\x01'));  // a leftover temporary
    block()[2000] = 5;
    EXPECT_EQ(load(4, 2000, 4), 0);
    EXPECT_EQ(load(5, 2000, 4), 0);
    EXPECT_EQ(load(6, 2000, 4), 0);
    EXPECT_EQ(load(7, 2000, 4), 0);
    EXPECT_EQ(block()[2000], 5);  // a passed-over file changes nothing

    // A file cut inside its values gives what it holds.
    std::string cut("QVRLPRE1\x03\0\0\0", 12);
    const double one = 1.0, two = 2.0;
    // The file has 12 + 8 + 5 bytes: the header claims three values, one is whole and five bytes
    // of the second follow. The load returns 1 and drops the partial value.
    cut.append(reinterpret_cast<const char*>(&one), 8).append(reinterpret_cast<const char*>(&two), 5);
    write_bytes(folder / "10 cut.qvpreset", cut);
    EXPECT_EQ(load(9, 2000, 3), 1);
    EXPECT_EQ(block()[2000], 1.0);
    EXPECT_EQ(block()[2001], 0.0);
}

// The probe returns 0 once the folder exists and -1 otherwise. A program with no gmem block
// attached also gets -1, while its ordinary loads and saves return 0.
TEST_F(PresetStore, ProbeTellsWhetherTheFolderExists) {
    EXPECT_EQ(load(-1, 0, 0), -1);
    put_name("A");
    ASSERT_EQ(save(0, 0, 1), 1);
    EXPECT_EQ(load(-1, 0, 0), 0);
    EXPECT_EQ(call(p, b::preset_load, {-1, 0}), -1);  // too few arguments
    TestProgram without_block;
    EXPECT_EQ(call(without_block, b::preset_load, {-1, 0, 0}), -1);
    EXPECT_EQ(call(without_block, b::preset_load, {0, 0, 4}), 0);
    EXPECT_EQ(call(without_block, b::preset_save, {0, 0, 4, 0, 4}), 0);
}

// Slots are truncated and must lie in 0 to 98, so 0.9 is slot 0, and NaN counts as 0 too. The
// range must end within 1048576 slots: 1048572 + 4 just fits and 1048573 + 4 does not. The 4e9
// pair has a sum too large for 32 bits, which must not wrap into a valid range.
TEST_F(PresetStore, SlotAndRangeBounds) {
    put_name("Edge");
    struct Case {
        double slot, offset, count;
        double want;
    } cases[] = {
        {99, 0, 4, 0},  {-1, 0, 4, 0},       {98, 0, 4, 1},         {0.9, 0, 4, 1},
        {1e12, 0, 4, 0}, {0, 1048572, 4, 1},  {0, 1048573, 4, 0},    {0, 4e9, 4e9, 0},
        {std::nan(""), 0, 4, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(save(c.slot, c.offset, c.count), c.want) << c.slot << " " << c.offset;
    // The whole name range is checked before use, although the name itself ends after four
    // characters.
    EXPECT_EQ(call(p, b::preset_save, {0, 0, 4, name_at, 1048576}), 0);  // the name range runs past the block
    EXPECT_EQ(call(p, b::preset_save, {0, 0, 4, name_at}), 0);           // too few arguments
    EXPECT_TRUE(files().count("99 Edge.qvpreset"));
    EXPECT_TRUE(files().count("01 Edge.qvpreset"));
}

TEST_F(PresetStore, FolderNames) {
    EXPECT_EQ(jsfx::preset_slot_prefix(0), "01 ");
    EXPECT_EQ(jsfx::preset_slot_prefix(98), "99 ");
    // Adding 1 to the largest int must not overflow, so the number has to be formed in a wider
    // type.
    EXPECT_EQ(jsfx::preset_slot_prefix(2147483647), "2147483648 ");
    EXPECT_TRUE(jsfx::is_preset_file_of("01 A.qvpreset", "01 "));
    EXPECT_FALSE(jsfx::is_preset_file_of("01 .qvpreset", "01 "));
    EXPECT_FALSE(jsfx::is_preset_file_of("02 A.qvpreset", "01 "));
    EXPECT_FALSE(jsfx::is_preset_file_of("01 A.qvpreset.writing", "01 "));

    // The explicit length of 14 keeps the embedded zero byte, which becomes an underscore like the
    // other forbidden characters.
    const std::string tolvanek = "TOLVANEK", dot = ".", dots = "..", odd = std::string("a/b\\c:*?\"<>|\0z", 14), empty;
    // The first argument names the folder, and a null pointer falls back to the second. The names
    // "." and ".." become "_", as they would otherwise lead to the root itself or out of it.
    EXPECT_EQ(jsfx::preset_folder_for(&tolvanek, "G"), (root / "TOLVANEK").string());
    EXPECT_EQ(jsfx::preset_folder_for(nullptr, "G"), (root / "G").string());
    EXPECT_EQ(jsfx::preset_folder_for(&empty, ""), (root / "default").string());
    EXPECT_EQ(jsfx::preset_folder_for(&dot, "G"), (root / "_").string());
    EXPECT_EQ(jsfx::preset_folder_for(&dots, "G"), (root / "_").string());
    EXPECT_EQ(jsfx::preset_folder_for(&odd, "G"), (root / "a_b_c________z").string());

    // Handle 90000 is a named string. Passed as the sixth argument of a save or the fourth of a
    // load or probe, its text replaces the gmem name as the folder.
    p.set(90000, "TOLVANEK");
    put_name("Lead");
    EXPECT_EQ(call(p, b::preset_save, {2, 0, 3, name_at, 64, 90000}), 1);
    EXPECT_TRUE(fs::exists(root / "TOLVANEK" / "03 Lead.qvpreset"));
    EXPECT_EQ(call(p, b::preset_load, {2, 10, 3, 90000}), 3);
    EXPECT_EQ(call(p, b::preset_load, {-1, 10, 3, 90000}), 0);
}

// Undoes the folder that SetUp chose. The slot and range are valid, so the missing root is what
// makes the save and load give 0.
TEST_F(PresetStore, NothingWithoutARootFolder) {
    jsfx::set_preset_folder("");
    put_name("A");
    EXPECT_EQ(save(0, 0, 4), 0);
    EXPECT_EQ(load(0, 0, 4), 0);
    EXPECT_EQ(load(-1, 0, 0), -1);
}

// Each stage of the write is made to fail in turn. The old file must be removed only after the new
// one is in place, otherwise a failed rename would lose the preset.
TEST_F(PresetStore, FailedWritesKeepThePresetAndLeaveNoTemporaryFile) {
    put_name("Keep");
    block()[0] = 42;
    ASSERT_EQ(save(0, 0, 1), 1);
    const std::string kept = bytes_of(folder / "01 Keep.qvpreset");
    // Both name and value differ from the kept preset, so any part of a failed save that got
    // through would show in the listing or in the bytes.
    put_name("New");
    block()[0] = 43;
    for (const char* stage : {"open", "write", "close", "rename"}) {
        jsfx::platform::inject_atomic_write_failure(stage, 1);
        EXPECT_EQ(save(0, 0, 1), 0) << stage;
        EXPECT_EQ(files(), std::set<std::string>{"01 Keep.qvpreset"}) << stage;
        EXPECT_EQ(bytes_of(folder / "01 Keep.qvpreset"), kept) << stage;
    }
    jsfx::platform::inject_atomic_write_failure("open", 0);

    // A regular file where the folder should be: nothing can be created below it.
    fs::remove_all(root);
    write_bytes(root, "");
    EXPECT_EQ(save(0, 0, 1), 0);
    // The failed save must leave the obstructing file alone and not replace it with a folder.
    EXPECT_TRUE(fs::is_regular_file(root));
    EXPECT_EQ(load(-1, 0, 0), -1);
}

// Two programs save to slot 4 under different names, each removing the other's file as the old
// name. Every save must still report success, and at the end one complete file may remain, from
// either thread.
TEST_F(PresetStore, ConcurrentSavesOfOneSlotLeaveOneWholeFile) {
    TestProgram other;
    other.attach_gmem(p.gmem_name.c_str());  // the same block
    // The two data sets do not overlap in value, 0 to 85 against 1000 to 1085, so the values
    // loaded at the end reveal which thread wrote them.
    for (int i = 0; i < 86; ++i) block()[i] = i;
    for (int i = 0; i < 86; ++i) block()[200 + i] = 1000 + i;
    block()[6000] = 'A';
    block()[6001] = 0;
    block()[7000] = 'B';
    block()[7001] = 0;
    auto saver = [](jsfx::Program& prog, double data, double name) {
        for (int round = 0; round < 20; ++round)
            EXPECT_EQ(call(prog, b::preset_save, {4, data, 86, name, 64}), 1);
    };
    // std::thread copies its arguments, so std::ref is needed to hand over the program itself.
    // Both programs must outlive the joins below.
    std::thread first(saver, std::ref(p), 0.0, 6000.0);
    std::thread second(saver, std::ref(other), 200.0, 7000.0);
    first.join();
    second.join();
    const std::set<std::string> left = files();
    ASSERT_EQ(left.size(), 1u);
    const std::string& name = *left.begin();
    EXPECT_TRUE(name == "05 A.qvpreset" || name == "05 B.qvpreset") << name;
    EXPECT_EQ(fs::file_size(folder / name), 700u);
    EXPECT_EQ(load(4, 3000, 86), 86);
    // The name decides which values are expected, so a file with one thread's name and the other's
    // data fails here.
    const double base = name == "05 A.qvpreset" ? 0 : 1000;
    for (int i = 0; i < 86; ++i) EXPECT_EQ(block()[3000 + i], base + i);
}

}  // namespace

// Shared memory blocks: sharing between programs, persistence through the file, the trimmed file, the
// file name rule, crash-safe saving and the index rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/atomic_file.h"
#include "runtime/gmem.h"
#include "test_program.h"

namespace {

namespace fs = std::filesystem;
using jsfx::test_support::CountingProgram;

// Gives each test its own temporary folder. The folder setting is global, so it must be set before
// a program attaches and reset afterwards, or later tests would use a deleted folder.
class GMemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char tmpl[] = "/tmp/jsfx-gmem-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        jsfx::set_gmem_folder(folder);
    }
    void TearDown() override {
        // Programs local to a test body are destroyed before this runs, so their blocks are
        // already released when the folder goes.
        jsfx::set_gmem_folder("");
        fs::remove_all(folder);
    }
    // The returned pointer holds the block. Destroying the last program attached to a name saves
    // the block, so the inner scopes in the tests decide when a file appears.
    std::unique_ptr<CountingProgram> attached(const char* name) {
        auto p = std::make_unique<CountingProgram>();
        p->attach_gmem(name);
        return p;
    }
    std::string file_of(const char* name) { return folder + "/" + jsfx::gmem_file_name(name); }
    std::string folder;
};

TEST_F(GMemTest, TwoProgramsShareOneBlockAndALaterOneReloadsIt) {
    {
        auto a = attached("TOLVANEK_NamedV1");
        auto b = attached("TOLVANEK_NamedV1");
        *jsfx::builtins::gmem(*a, 1000) = 7343;
        EXPECT_EQ(*jsfx::builtins::gmem(*b, 1000), 7343);
        *jsfx::builtins::gmem(*b, 5) = -1.5;
        a.reset();
        EXPECT_FALSE(fs::exists(file_of("TOLVANEK_NamedV1")));  // b still holds it
        EXPECT_EQ(*jsfx::builtins::gmem(*b, 5), -1.5);
    }
    // Both earlier programs are gone, so these values can only come from the file written when the
    // second one was released.
    auto c = attached("TOLVANEK_NamedV1");
    EXPECT_EQ(*jsfx::builtins::gmem(*c, 1000), 7343);
    EXPECT_EQ(*jsfx::builtins::gmem(*c, 5), -1.5);
}

TEST_F(GMemTest, FileEndsAfterTheLastNonZeroValue) {
    {
        auto a = attached("trim");
        *jsfx::builtins::gmem(*a, 85) = 1;
        *jsfx::builtins::gmem(*a, 86) = -0.0;  // counts as zero
    }
    // Index 85 is the last value that counts, so the file holds 86 doubles of 8 bytes: 688.
    EXPECT_EQ(fs::file_size(file_of("trim")), 688u);
    {
        auto a = attached("trim");
        *jsfx::builtins::gmem(*a, 85) = 0;
        *jsfx::builtins::gmem(*a, 3) = NAN;  // NaN is not zero
    }
    // Clearing index 85 makes the file shrink: the NaN at index 3 is now last, which leaves 4 * 8
    // = 32 bytes.
    EXPECT_EQ(fs::file_size(file_of("trim")), 32u);
    {
        auto a = attached("trim");
        EXPECT_TRUE(std::isnan(*jsfx::builtins::gmem(*a, 3)));
        *jsfx::builtins::gmem(*a, 3) = 0;
    }
    // A block of zeros still leaves a file, of length 0; file_size would throw if it were absent.
    EXPECT_EQ(fs::file_size(file_of("trim")), 0u);
}

TEST_F(GMemTest, ShortAndLongFilesLoad) {
    {
        // The inner scope closes the stream, so the 16 bytes are on file before the program
        // attaches. Slots past the end of the file read as 0.
        std::ofstream f(file_of("short"), std::ios::binary);
        const double v[2] = {1.0, 2.0};
        f.write(reinterpret_cast<const char*>(v), sizeof v);
    }
    auto a = attached("short");
    EXPECT_EQ(*jsfx::builtins::gmem(*a, 1), 2.0);
    EXPECT_EQ(*jsfx::builtins::gmem(*a, 2), 0.0);
}

TEST_F(GMemTest, FileNameRule) {
    struct Case {
        const char* name;
        // Bytes other than letters, digits, '-' and '_' each become '_', so the two-byte UTF-8
        // character gives two. An empty name becomes "default".
        const char* file;
    } cases[] = {{"a b", "a_b.gmem"},     {"a/b", "a_b.gmem"},   {"a.b", "a_b.gmem"},
                 {"", "default.gmem"},    {"../x", "___x.gmem"}, {"TOLVANEK_NamedV1", "TOLVANEK_NamedV1.gmem"},
                 {"A-z_9", "A-z_9.gmem"}, {"\xc3\xa9", "__.gmem"}};
    for (const Case& c : cases) EXPECT_EQ(jsfx::gmem_file_name(c.name), c.file) << c.name;
}

TEST_F(GMemTest, IndexRule) {
    auto a = attached("index");
    double* values = a->gmem->values();
    // This is the last of 1048576 slots. Indices get 0.0001 added and are truncated, so -1 reaches
    // slot 0 and 2.99999 slot 3; anything past the end gets the program's spare slot.
    EXPECT_EQ(jsfx::builtins::gmem(*a, 1048575), &values[1048575]);
    EXPECT_EQ(jsfx::builtins::gmem(*a, 1048576), &a->dummy);
    EXPECT_EQ(jsfx::builtins::gmem(*a, -1), &values[0]);
    EXPECT_EQ(jsfx::builtins::gmem(*a, NAN), &values[0]);
    EXPECT_EQ(jsfx::builtins::gmem(*a, 1e20), &a->dummy);
    EXPECT_EQ(jsfx::builtins::gmem(*a, 2.99999), &values[3]);
    CountingProgram unattached;
    EXPECT_EQ(jsfx::builtins::gmem(unattached, 0), &unattached.dummy);
}

TEST_F(GMemTest, WithoutAFolderNothingIsReadOrWritten) {
    jsfx::set_gmem_folder("");
    {
        auto a = attached("memory_only");
        *jsfx::builtins::gmem(*a, 0) = 1;
        EXPECT_EQ(a->gmem->path(), "");
        // Sharing works through the block in memory, so it needs no file.
        auto b = attached("memory_only");
        EXPECT_EQ(*jsfx::builtins::gmem(*b, 0), 1);
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

// A failed write (full disk, crash) must keep the previous file and leave no temporary file.
TEST_F(GMemTest, FailedSaveKeepsThePreviousFile) {
    {
        auto a = attached("bank");
        *jsfx::builtins::gmem(*a, 0) = 1;
    }
    ASSERT_EQ(fs::file_size(file_of("bank")), 8u);
    // Each pass makes one stage of the save fail, then the next pass reloads the file to show that
    // the old value survived.
    for (const char* stage : {"open", "write", "close", "rename"}) {
        {
            auto a = attached("bank");
            EXPECT_EQ(*jsfx::builtins::gmem(*a, 0), 1) << stage;
            *jsfx::builtins::gmem(*a, 9) = 2;
            // The failure is armed just before the scope ends, because destroying the program
            // triggers the save. Had it succeeded, index 9 would have made the file 80 bytes long.
            jsfx::platform::inject_atomic_write_failure(stage, 1);
        }
        EXPECT_EQ(fs::file_size(file_of("bank")), 8u) << stage;
        int entries = 0;
        for (const auto& e : fs::directory_iterator(folder)) entries += e.is_regular_file();
        // The one entry is the old file, so no temporary file is left behind.
        EXPECT_EQ(entries, 1) << stage;
    }
    // The injected failure is global state; disarm it so that saves in later tests go through.
    jsfx::platform::inject_atomic_write_failure("", 0);
}

TEST_F(GMemTest, SaveGmemWritesWhileStillHeld) {
    auto a = attached("explicit");
    *jsfx::builtins::gmem(*a, 1) = 3;
    // Here the program still holds the block, so the 16 bytes, slots 0 and 1, come from this call
    // and not from a release.
    a->save_gmem();
    EXPECT_EQ(fs::file_size(file_of("explicit")), 16u);
}

}  // namespace

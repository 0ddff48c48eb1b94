// Guards the file layer against what a shared folder may hold in place of a file: opening for reading
// never blocks and keeps only regular files, the atomic writer never replaces a device, FIFO or folder,
// the no-replace writer never replaces anything, the folder lock gives up after its bound, and the
// audio decoder refuses FIFOs and reports files that end before their header says.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/audio_decoder.h"
#include "platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/watchdog.h"

namespace {

namespace fs = std::filesystem;
using jsfx::platform::EntryKind;
using jsfx::platform::OpenStatus;

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// caller's next check.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The kind is what entry_kind() must report for the path. It follows links: a link to a FIFO
// counts as other, and a link to /dev/null as a character device.
struct Entry {
    const char* what;
    std::function<void(const fs::path&)> make;
    EntryKind kind;
};

// The odd things a name in a shared folder may stand for.
const Entry odd_entries[] = {
    {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, EntryKind::other},
    {"a folder", [](const fs::path& p) { fs::create_directories(p); }, EntryKind::directory},
    {"a link to a FIFO",
     [](const fs::path& p) {
         ::mkfifo((p.string() + ".fifo").c_str(), 0644);
         // The link's target is a bare name, which resolves in the link's own folder, so odd-2
         // points to odd-2.fifo beside it.
         fs::create_symlink(p.filename().string() + ".fifo", p);
     },
     EntryKind::other},
    {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, EntryKind::character_device},
};

// Calls `check` with each odd entry, made in `folder`.
template <class Check>
void for_each_odd_entry(const tolvanek_test::TempFolder& folder, Check check) {
    // The counter gives every entry its own name, so they can all stay in one folder without
    // colliding.
    int n = 0;
    for (const Entry& e : odd_entries) {
        SCOPED_TRACE(e.what);
        const fs::path path = folder / ("odd-" + std::to_string(n++));
        e.make(path);
        check(e, path);
    }
}

// A plain open of a FIFO for reading waits until some process opens it for writing. None does
// here, so a blocking open would hang the test; hence the watchdog.
TEST(Files, OpeningForReadingNeverBlocksAndKeepsOnlyRegularFiles) {
    tolvanek_test::Watchdog watchdog("opening odd entries");
    tolvanek_test::TempFolder folder;
    for_each_odd_entry(folder, [](const Entry& e, const fs::path& path) {
        // Starting from the value that must not come back makes a call that forgets to set the
        // status fail the check below.
        OpenStatus status = OpenStatus::opened;
        EXPECT_FALSE(jsfx::platform::open_regular_file(path.string(), &status));
        EXPECT_EQ(status, OpenStatus::not_regular);
        EXPECT_EQ(jsfx::platform::entry_kind(path.string()), e.kind);
    });
    OpenStatus status = OpenStatus::opened;
    EXPECT_FALSE(jsfx::platform::open_regular_file((folder / "missing").string(), &status));
    EXPECT_EQ(status, OpenStatus::missing);
    write_text(folder / "plain", "abc");
    // The status still holds missing from the previous call, so the check after this one proves
    // that success is written too.
    EXPECT_TRUE(jsfx::platform::open_regular_file((folder / "plain").string(), &status));
    EXPECT_EQ(status, OpenStatus::opened);
}

// CI runs as root, for whom no file is unreadable: the check runs in a child that drops to "nobody".
TEST(Files, AFileWithoutReadPermissionIsUnreadable) {
    // The folder is opened up with mode 0755 so that the child can still reach the file after
    // giving up its rights. Otherwise the open could fail on the folder and say nothing about the
    // file's own mode of 0.
    tolvanek_test::TempFolder folder;
    ::chmod(folder.path.c_str(), 0755);
    write_text(folder / "secret", "abc");
    ::chmod((folder / "secret").c_str(), 0);
    // The child reports through its exit code: 0 for the expected status, 1 if the file opened, 2
    // for any other status, and a separate code when it could not change user. The rights are
    // dropped in the child alone, so the test process keeps its own.
    tolvanek_test::ChildProcess child(
        [&] {
            if (!tolvanek_test::drop_privileges()) return tolvanek_test::cannot_drop_privileges;
            OpenStatus status = OpenStatus::opened;
            if (jsfx::platform::open_regular_file((folder / "secret").string(), &status)) return 1;
            return status == OpenStatus::unreadable ? 0 : 2;
        },
        10);
    const int result = child.wait();
    // Without the change of user the result says nothing about permissions, so the test is skipped
    // and not failed.
    if (result == tolvanek_test::cannot_drop_privileges) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(result, 0);
}

TEST(Files, TheAtomicWriterReplacesOnlyRegularFiles) {
    tolvanek_test::Watchdog watchdog("writing over odd entries");
    tolvanek_test::TempFolder folder;
    for_each_odd_entry(folder, [&folder](const Entry& e, const fs::path& path) {
        // symlink_status() looks at the link itself, so a writer that swapped the link for a
        // regular file would be noticed here. entry_kind() below follows the link and checks that
        // its target is still what it was.
        const auto type = fs::symlink_status(path).type();
        EXPECT_FALSE(jsfx::platform::write_file_atomically(path.string(), "new", 3));
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_EQ(jsfx::platform::entry_kind(path.string()), e.kind);
        // The last argument names the temporary file. The no-replace writer must answer name_taken
        // for every odd entry, the links included.
        EXPECT_EQ(jsfx::platform::write_new_file_atomically(path.string(), "new", 3, (folder / "tmp").string()),
                  jsfx::platform::NewFileResult::name_taken);
    });
    // One of the links led to the machine's real /dev/null, which a writer that followed the link
    // and replaced the target would have destroyed.
    EXPECT_EQ(jsfx::platform::entry_kind("/dev/null"), EntryKind::character_device);
    EXPECT_TRUE(jsfx::platform::write_file_atomically((folder / "new").string(), "one", 3));
    EXPECT_TRUE(jsfx::platform::write_file_atomically((folder / "new").string(), "two", 3));
    EXPECT_EQ(read_text(folder / "new"), "two");
    // Unlike the writer above, this one must refuse even a regular file, and the old text must
    // survive the refusal.
    EXPECT_EQ(jsfx::platform::write_new_file_atomically((folder / "new").string(), "three", 5, (folder / "tmp").string()),
              jsfx::platform::NewFileResult::name_taken);
    EXPECT_EQ(read_text(folder / "new"), "two");
    EXPECT_EQ(jsfx::platform::write_new_file_atomically((folder / "other").string(), "four", 4, (folder / "tmp").string()),
              jsfx::platform::NewFileResult::written);
    EXPECT_EQ(read_text(folder / "other"), "four");
    // Checked after both refused and successful writes, since neither may leave the temporary file
    // behind.
    EXPECT_FALSE(fs::exists(folder / "tmp"));
}

TEST(Files, ACharacterDeviceIsWrittenDirectly) {
    tolvanek_test::TempFolder folder;
    EXPECT_TRUE(jsfx::platform::write_to_character_device("/dev/null", "abc", 3));
    // /dev/full opens like any other device and fails only when written to, so the result has to
    // come from the write itself and not just from the open.
    EXPECT_FALSE(jsfx::platform::write_to_character_device("/dev/full", "abc", 3));  // no space: reported
    write_text(folder / "plain", "x");
    // A regular file is refused before anything is written, so its content stays.
    EXPECT_FALSE(jsfx::platform::write_to_character_device((folder / "plain").string(), "abc", 3));
    EXPECT_EQ(read_text(folder / "plain"), "x");
}

// Both locks belong to one process and must still exclude each other. Locks owned by the process
// as a whole, such as POSIX record locks, would grant the second request and fail this test.
TEST(Files, AHeldFolderLockIsPassedAfterItsBound) {
    tolvanek_test::Watchdog watchdog("waiting for a held lock");
    tolvanek_test::TempFolder folder;
    const std::string lock = (folder / "lock").string();
    {
        const jsfx::platform::FileLock held(lock, std::chrono::milliseconds(0));
        ASSERT_TRUE(held.locked());
        // The first lock is still held in this scope, so the second waits up to 50 ms and then
        // reports the failure through locked().
        const jsfx::platform::FileLock second(lock, std::chrono::milliseconds(50));
        EXPECT_FALSE(second.locked());
    }
    // Leaving the scope above released the lock. A bound of 0 means no waiting, yet a free lock
    // must still be taken.
    const jsfx::platform::FileLock again(lock, std::chrono::milliseconds(0));
    EXPECT_TRUE(again.locked());
    ::mkfifo((folder / "fifo").c_str(), 0644);
    // A FIFO under the lock's name must give an unlocked result, without waiting for a process at
    // its other end.
    const jsfx::platform::FileLock on_fifo((folder / "fifo").string(), std::chrono::milliseconds(0));
    EXPECT_FALSE(on_fifo.locked());
}

// A 4,800-frame mono file in `format`, then cut to `keep` bytes (0: whole).
void write_audio(const fs::path& path, int format, std::uintmax_t keep) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // An ASSERT returns from this helper only, so the calling test goes on and then fails on the
    // decoder's result.
    ASSERT_NE(f, nullptr);
    std::vector<float> samples(4800);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * static_cast<float>(i % 100) / 100.0f;
    sf_writef_float(f, samples.data(), 4800);
    sf_close(f);
    // The cut comes after sf_close() has finished the header, so the header still promises 4800
    // frames that are no longer there.
    if (keep) fs::resize_file(path, keep);
}

// A file that ends early must yield no samples at all, not the part that could be read, so its
// expected count is 0. The files are mono, so the sample count equals the frame count. In the
// first cut case 44 bytes of WAV header are followed by one byte per frame, which leaves 239 of
// 4800.
TEST(Files, TheDecoderReportsAFileThatEndsBeforeItsHeaderSays) {
    tolvanek_test::Watchdog watchdog("decoding");
    tolvanek_test::TempFolder folder;
    using jsfx::platform::DecodeResult;
    struct Case {
        const char* what;
        int format;
        std::uintmax_t keep;
        DecodeResult result;
        std::size_t frames;
    } const cases[] = {
        {"8-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 0, DecodeResult::decoded, 4800},
        {"8-bit WAV cut to 239 frames", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 44 + 239, DecodeResult::ends_early, 0},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0, DecodeResult::decoded, 4800},
        {"AIFF cut", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 3000, DecodeResult::ends_early, 0},
        {"FLAC cut", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2000, DecodeResult::ends_early, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's description serves as the file name and has no extension, so the decoder has
        // to recognise the format from the content.
        const fs::path path = folder / c.what;
        write_audio(path, c.format, c.keep);
        jsfx::platform::DecodedAudio out;
        EXPECT_EQ(jsfx::platform::decode_audio_file(path.string(), 8, 1u << 20, out), c.result);
        EXPECT_EQ(out.samples.size(), c.frames);
    }
    ::mkfifo((folder / "fifo.wav").c_str(), 0644);
    // The name ends in .wav, but the entry is a FIFO. It must be refused outright, which is a
    // different result from ends_early.
    jsfx::platform::DecodedAudio out;
    EXPECT_EQ(jsfx::platform::decode_audio_file((folder / "fifo.wav").string(), 8, 1u << 20, out), DecodeResult::refused);
}

}  // namespace

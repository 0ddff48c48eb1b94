// Guards the renderer's files and command line: a character device (/dev/null) as output is written
// directly and stays a device, a FIFO or folder as output is refused with a message, an input that ends
// before its header says is refused, and number slips in --set get the right refusal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The tests start the renderer as a separate process and compare its exit code and standard error
// with the rows of a table. Each test makes its inputs with audio() in a TempFolder of its own,
// passes them to render(), and gets back one RenderRun per row. Status 1 is expected for files
// that are refused and 2 for command-line slips. An empty expected message matches whatever was
// printed, because find("") returns 0.
struct RenderRun {
    int status = -1;  // exit code; 128 + signal when killed (SIGALRM: it hung)
    std::string err;
};

// Runs the renderer with `args` and a time limit; its standard error is kept.
RenderRun render(const tolvanek_test::TempFolder& folder, const std::vector<std::string>& args) {
    // Every run in a folder reuses this file; O_TRUNC empties it, so err holds the messages of the
    // latest run only.
    const std::string err_path = (folder / "stderr.txt").string();
    std::vector<std::string> all = {TOLVANEK_RENDER_PATH};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    // The alarm stays pending across execv, so it also limits the renderer itself: one that blocks
    // on a FIFO is killed by SIGALRM and reported as 128 + 14 = 142.
    if (pid == 0) {
        ::alarm(20);
        // A file instead of a pipe lets the parent wait first and read afterwards, with no pipe
        // buffer that could fill and block the child.
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        ::dup2(null, 1);
        // execv wants writable char pointers and a null at the end; they point into the child's
        // own copy of `all`, which lives until the exec.
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    RenderRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(err_path);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

// A short mono file (4,800 frames) in `format`, cut to `keep` bytes when not 0.
std::string audio(const tolvanek_test::TempFolder& folder, const std::string& name, int format, std::uintmax_t keep = 0) {
    const fs::path path = folder / name;
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> samples(4800, 0.25f);
    sf_writef_float(f, samples.data(), 4800);
    sf_close(f);
    // The cut comes after sf_close has completed the header, so the header still announces all
    // 4,800 frames while the data stops early.
    if (keep) fs::resize_file(path, keep);
    return path.string();
}

TEST(RenderCli, OutputsThatAreNoRegularFiles) {
    tolvanek_test::TempFolder folder;
    const std::string in = audio(folder, "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    fs::create_symlink("/dev/null", folder / "to-null.wav");  // the device, reached without risking it
    ::mkfifo((folder / "fifo.wav").c_str(), 0644);
    fs::create_directories(folder / "folder.wav");
    struct Case {
        const char* output;
        int status;
        const char* message;
    } const cases[] = {
        {"to-null.wav", 0, ""},
        {"fifo.wav", 1, "is neither a regular file nor a character device; not written"},
        {"folder.wav", 1, "is neither a regular file nor a character device; not written"},
        {"plain.wav", 0, ""},
    };
    // The FIFO has no reader, so a renderer that simply opened it for writing would block until
    // the alarm; the row wants a refusal with status 1 instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const RenderRun run = render(folder, {"--direct", in, (folder / c.output).string()});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // is_symlink looks at the link itself, so this fails if the renderer put a new file in the
    // link's place instead of writing through it.
    EXPECT_TRUE(fs::is_symlink(folder / "to-null.wav"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(folder / "fifo.wav"));
    EXPECT_TRUE(fs::is_directory(folder / "folder.wav"));
    // 4,800 frames at 8 bytes each are 38,400 bytes. A mono float copy of the input, 19,200 bytes
    // and a header, would not pass.
    EXPECT_GT(fs::file_size(folder / "plain.wav"), 4800u * 8);
}

TEST(RenderCli, InputsThatEndEarlyOrAreNoFiles) {
    tolvanek_test::TempFolder folder;
    ::mkfifo((folder / "fifo.wav").c_str(), 0644);
    // The input is a std::string because audio() returns a temporary, and the files are made while
    // the table is built. The first row keeps 239 of 4,800 one-byte samples after a 44-byte
    // header; the AIFF keeps 3,000 bytes where the samples alone need 9,600. The uncut 8-bit file
    // shows that the refusal comes from the cut, not from the format.
    struct Case {
        std::string input;
        int status;
        const char* message;
    } const cases[] = {
        {audio(folder, "cut8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 44 + 239), 1, "ends before its header says"},
        {audio(folder, "cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 3000), 1, "ends before its header says"},
        {(folder / "fifo.wav").string(), 1, "cannot read"},
        {audio(folder, "whole8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const RenderRun run = render(folder, {"--direct", c.input, (folder / "out.wav").string()});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(RenderCli, NumberSlipsInSettings) {
    tolvanek_test::TempFolder folder;
    const std::string in = audio(folder, "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The first position is above the largest signed 64-bit number, while that number itself is
    // accepted in the last row. 1e999 overflows a double and gets the range message; 1e-320 is a
    // subnormal double, tiny but within the range, and must not be refused as an underflow.
    struct Case {
        const char* setting;
        int status;
        const char* message;
    } const cases[] = {
        {"pitch=1@99999999999999999999", 2, "@ wants a sample number from 0 to 9223372036854775807"},
        {"pitch=1@-1", 2, "@ wants a sample number"},
        {"pitch=1e999", 2, "\"1e999\" is outside the range of \"Pitch (semitones)\" (-15 to 15)"},
        {"pitch=1e-320", 0, ""},
        {"pitch=1@9223372036854775807", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const RenderRun run = render(folder, {"--set", c.setting, in, (folder / "out.wav").string()});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace

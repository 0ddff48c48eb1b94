// Every test program runs in a home of its own: before the first test, HOME and the shared-memory and
// preset folder variables point into a fresh temporary folder, which is removed after the last one.
// A test that forgets to choose its folders then writes there, never into the user's home, and two
// test processes running side by side never share a file. A child the program starts for a death
// test inherits the folder and leaves it to its parent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnHome : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* inherited = std::getenv("TOLVANEK_TEST_HOME"); inherited && *inherited) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvanek-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        setenv("TOLVANEK_TEST_HOME", root_.c_str(), 1);
        std::filesystem::create_directories(root_ / "home");
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        setenv("JSFX_GMEM_DIR", (root_ / "gmem").c_str(), 1);
        setenv("QUORVEL_PRESETS_DIR", (root_ / "presets").c_str(), 1);
    }
    void TearDown() override {
        if (root_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::filesystem::path root_;  // empty when inherited
};

[[maybe_unused]] ::testing::Environment* const own_home = ::testing::AddGlobalTestEnvironment(new OwnHome);

}  // namespace

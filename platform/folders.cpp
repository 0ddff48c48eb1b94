#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace jsfx::platform {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

namespace {
std::string data_home() {
    std::string xdg = env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    const std::string home = env("HOME");
    if (home.empty()) return {};
    return home + "/.local/share";
}
}  // namespace

std::string executable_path() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string default_gmem_folder() {
    const std::string base = data_home();
    return base.empty() ? std::string() : base + "/Quorvel/JSFX";
}

std::string default_preset_folder() {
    const std::string base = data_home();
    return base.empty() ? std::string() : base + "/Quorvel Audio/Presets";
}

bool make_folders(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

}  // namespace jsfx::platform

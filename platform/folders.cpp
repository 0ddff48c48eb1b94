/*
 * Derives per-user folders from environment variables and finds the running program's path. The
 * default folder functions only build strings and create nothing; make_folders does that and
 * refuses the empty string they return when no base is known.
 */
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
// An XDG base folder: the variable when it holds an absolute path, else HOME + `fallback`; "" without HOME.
std::string xdg_folder(const char* variable, const char* fallback) {
    std::string xdg = env(variable);
    // A relative value is treated as unset, since it would change meaning with the working
    // directory.
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    const std::string home = env("HOME");
    if (home.empty()) return {};
    return home + fallback;
}
std::string data_home() { return xdg_folder("XDG_DATA_HOME", "/.local/share"); }
std::string config_home() { return xdg_folder("XDG_CONFIG_HOME", "/.config"); }
}  // namespace

std::string executable_path() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string default_preferences_folder() {
    const std::string base = config_home();
    // An empty base has to stay empty: appending to it would name a folder at the file system
    // root.
    return base.empty() ? std::string() : base + "/Quorvel/JSFX";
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
    // create_directories also returns false for a folder that already existed, so the answer comes
    // from looking at the path afterwards.
    return std::filesystem::is_directory(path, ec);
}

}  // namespace jsfx::platform

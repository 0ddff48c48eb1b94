/*
 * Turns what the user picks in the zenity chooser into a flat list of audio file paths, and starts
 * the browser. Each path the chooser prints goes through list_audio_files, which expands a folder
 * or passes a single file on. The test is on the extension alone, so no file is opened, and no
 * state is kept between calls.
 */
#include "vst3/reference_tracks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/launch.h"

namespace jsfx::vst3 {

bool is_audio_file(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "/a.b/song" the dot is at 2 and the
    // slash at 4, so the name has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const char* const known[] = {".wav", ".wave", ".aif", ".aiff", ".aifc", ".mp3",
                                        ".m4a", ".aac",  ".caf", ".ogg",  ".flac"};
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return ext == k; });
}

std::vector<std::string> list_audio_files(const std::string& path) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        if (is_audio_file(path)) out.push_back(path);
        return out;
    }
    fs::directory_iterator it(path, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Kept apart from `ec`, so an entry whose type cannot be read is skipped without ending
        // the walk.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::string file = it->path().string();
        if (is_audio_file(file)) out.push_back(std::move(file));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> choose_reference_tracks(bool folder) {
    std::vector<std::string> out;
    if (!platform::program_on_path("zenity")) return out;
    std::vector<std::string> argv{"zenity", "--file-selection"};
    if (folder) {
        argv.push_back("--directory");
        argv.push_back("--title=Choose a folder of reference tracks");
    } else {
        argv.push_back("--multiple");
        argv.push_back("--title=Choose reference tracks");
    }
    // Must match the split below; zenity's default "|" may occur in file names.
    argv.push_back("--separator=\n");
    std::string text;
    if (!platform::run_and_read(argv, text)) return out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last path without a newline runs to the end; `start` then becomes size + 1, which ends
        // the loop.
        if (end == std::string::npos) end = text.size();
        const std::string chosen = text.substr(start, end - start);
        start = end + 1;
        if (chosen.empty()) continue;
        for (std::string& p : list_audio_files(chosen)) out.push_back(std::move(p));
    }
    return out;
}

void open_vendor_site() { platform::spawn_detached({"xdg-open", vendor_site_address}); }

}  // namespace jsfx::vst3

/*
 * Keeps the zoom preference as one number in a text file per program, and provides the limits and
 * rounding that go with it. The path is built from the shortened program name, and both reading
 * and writing take that path, where an empty one means there is no place to store anything.
 */
#include "vst3/zoom.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace jsfx::vst3 {

std::string program_short_name(const char* display_name) {
    std::string name = display_name ? display_name : "plugin";
    if (name.size() > 2) {
        for (std::size_t i = 0; i + 2 < name.size(); ++i) {
            // The first match cuts the name: "Delay v2.1" becomes "Delay", while "My vocoder"
            // stays whole because no digit follows the v.
            if (name[i] != ' ') continue;
            const char next = name[i + 1], after = name[i + 2];
            if ((next == 'v' && after >= '0' && after <= '9') || next == '(') {
                name.resize(i);
                break;
            }
        }
    }
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    // Cutting at a leading space can leave nothing, hence the second fallback.
    return name.empty() ? "plugin" : name;
}

std::string ui_scale_path(const char* display_name) {
    const char* override_dir = std::getenv("JSFX_PREFERENCES_DIR");
    const std::string folder = override_dir ? std::string(override_dir) : platform::default_preferences_folder();
    if (folder.empty()) return {};
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return path + program_short_name(display_name) + "-ui-scale.txt";
}

std::string ui_scale_path(const ProgramDescriptor& d) { return ui_scale_path(d.display_name); }

double read_ui_scale(const std::string& path) {
    if (path.empty()) return 1.0;
    std::ifstream in(path);
    double value = 1.0;
    if (!(in >> value)) return 1.0;
    // Out-of-range values are dropped, not clamped: a stored 3 reads as 1, and a NaN fails both
    // comparisons.
    return value >= min_zoom && value <= max_zoom ? value : 1.0;
}

bool write_ui_scale(const std::string& path, double zoom) {
    if (path.empty()) return false;
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) platform::make_folders(path.substr(0, slash));
    std::ostringstream text;
    // Default stream formatting keeps six significant digits.
    text << zoom << '\n';
    const std::string bytes = text.str();
    return platform::write_file_atomically(path, bytes.data(), bytes.size());
}

double clamp_zoom(double z) {
    if (std::isnan(z)) return min_zoom;
    return z < min_zoom ? min_zoom : z > max_zoom ? max_zoom : z;
}

int round_size(double v) {
    // The negated test also catches NaN, and the limits keep lround's result within int.
    if (!(v > -1e9)) return std::isnan(v) ? 0 : -1000000000;
    if (v >= 1e9) return 1000000000;
    return static_cast<int>(std::lround(v));
}

}  // namespace jsfx::vst3

// Dropped file lists (text/uri-list): only local files reach the program, and nothing here opens them.
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace jsfx::platform {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%xx" decoded; a decoded zero byte ends the text, as a C path would end there anyway.
std::string percent_decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%' && i + 2 < s.size()) {
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                c = static_cast<char>(hi * 16 + lo);
                i += 2;
            }
        }
        if (c == '\0') break;
        out += c;
    }
    return out;
}

// The path of a local file URI ("file:///p" or "file://localhost/p"), or "" for any other URI.
std::string local_path(const std::string& uri) {
    static const std::string scheme = "file://";
    if (uri.size() <= scheme.size() || uri.compare(0, scheme.size(), scheme) != 0) return {};
    std::string rest = uri.substr(scheme.size());
    if (rest[0] != '/') {
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos || rest.compare(0, slash, "localhost") != 0) return {};
        rest.erase(0, slash);
    }
    std::string path = percent_decode(rest);
    return !path.empty() && path[0] == '/' ? path : std::string();
}

}  // namespace

std::vector<std::string> file_paths_from_uri_list(const std::string& text) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string path = local_path(line);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace jsfx::platform

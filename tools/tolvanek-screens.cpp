// tolvanek-screens: draws every screenshot scene of the interface headless and writes each as a PNG.
//
//   tolvanek-screens FOLDER [--bits N] [NAME...]
//
// The scenes (tests/interface/screen_scenes.h) are the ones the interface tests play: the face at three
// sizes, a note with a shift, the missing-image fallback, the help line, knobs mid-drag, the back cover,
// each menu and dialog in both languages. With NAMEs only the scenes whose file name starts with one of
// them are written. With --bits N (1..8, default 8) every colour channel is rounded to the nearest of
// 2^N levels before writing: the photographic sheets' grain is what makes the files large, and 6 bits
// keep the pictures' look at about half the size. Each scene runs in temporary shared-memory and preset
// folders, so no user file is touched. `make screenshots` writes them into docs/screenshots/.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/gfx/png_file.h"
#include "tests/interface/screen_scenes.h"

namespace {

// Each channel of every pixel to the nearest of 2^bits levels spread over 0..255; alpha kept.
void round_channels(jsfx::raster::Bitmap& bitmap, int bits) {
    if (bits >= 8) return;
    const int top = (1 << bits) - 1;
    for (int y = 0; y < bitmap.height(); ++y) {
        jsfx::raster::Pixel* row = bitmap.bits() + static_cast<std::ptrdiff_t>(y) * bitmap.row_span();
        for (int x = 0; x < bitmap.width(); ++x) {
            jsfx::raster::Pixel p = row[x] & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int v = static_cast<int>((row[x] >> shift) & 0xFF);
                const int level = (v * top + 127) / 255;
                p |= static_cast<jsfx::raster::Pixel>((level * 255 + top / 2) / top) << shift;
            }
            row[x] = p;
        }
    }
}

bool wanted(const std::string& file, const std::vector<std::string>& prefixes) {
    if (prefixes.empty()) return true;
    for (const std::string& prefix : prefixes)
        if (file.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    std::vector<std::string> prefixes;
    int bits = 8;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i) {
        const std::string a = argv[i];
        if (a == "--bits" && i + 1 < argc) {
            bits = std::atoi(argv[++i]);
            ok = bits >= 1 && bits <= 8;
        } else if (a.empty() || a[0] == '-') {
            ok = false;
        } else if (folder.empty()) {
            folder = a;
        } else {
            prefixes.push_back(a);
        }
    }
    if (!ok || folder.empty()) {
        std::fprintf(stderr, "usage: tolvanek-screens FOLDER [--bits N] [NAME...]\n");
        return 2;
    }
    int written = 0, failed = 0;
    for (const tolvanek_test::ScreenScene& scene : tolvanek_test::screen_scenes()) {
        for (int language = 0; language < (scene.both_languages ? 2 : 1); ++language) {
            const std::string file = tolvanek_test::scene_file_name(scene, language);
            if (!wanted(file, prefixes)) continue;
            const auto pedal = tolvanek_test::play_scene(scene, language);
            round_channels(pedal->gfx.framebuffer, bits);
            const std::string path = folder + "/" + file;
            if (jsfx::write_png_file(pedal->gfx.framebuffer, path, true)) {
                std::printf("%s: %dx%d\n", path.c_str(), scene.width, scene.height);
                ++written;
            } else {
                std::fprintf(stderr, "tolvanek-screens: cannot write %s\n", path.c_str());
                ++failed;
            }
        }
    }
    if (written == 0 && failed == 0) std::fprintf(stderr, "tolvanek-screens: no scene matches\n");
    return failed ? 1 : written ? 0 : 2;
}

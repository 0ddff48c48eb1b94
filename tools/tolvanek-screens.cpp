// tolvanek-screens: draws every screenshot scene of the interface headless and writes each as a PNG.
//
//   tolvanek-screens FOLDER [NAME...]
//
// The scenes (tests/interface/screen_scenes.h) are the ones the interface tests play: the face at three
// sizes, a note with a shift, the missing-image fallback, the help line, knobs mid-drag, the back cover,
// each menu and dialog in both languages. With NAMEs only the scenes whose file name starts with one of
// them are written. Each scene runs in temporary shared-memory and preset folders, so no user file is
// touched. `make screenshots` writes them into docs/screenshots/.
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/gfx/png_file.h"
#include "tests/interface/screen_scenes.h"

namespace {

bool wanted(const std::string& file, const std::vector<std::string>& prefixes) {
    if (prefixes.empty()) return true;
    for (const std::string& prefix : prefixes)
        if (file.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: tolvanek-screens FOLDER [NAME...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::string> prefixes(argv + 2, argv + argc);
    int written = 0, failed = 0;
    for (const tolvanek_test::ScreenScene& scene : tolvanek_test::screen_scenes()) {
        for (int language = 0; language < (scene.both_languages ? 2 : 1); ++language) {
            const std::string file = tolvanek_test::scene_file_name(scene, language);
            if (!wanted(file, prefixes)) continue;
            const auto pedal = tolvanek_test::play_scene(scene, language);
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

// The screenshot scenes (screen_scenes.h) still show what they are named after: every scene but the
// plain face draws over the closed pedal of its window size, in each of its languages, and no two
// scenes write the same file. Guards against a scene that silently stopped opening its menu or dialog
// after a layout change (the tool would then commit pictures of the bare pedal).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/interface/screen_scenes.h"

namespace {

using tolvanek_test::MenuDriver;
using tolvanek_test::ScreenScene;

std::vector<uint32_t> pixels(MenuDriver& d) {
    std::vector<uint32_t> out;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) out.push_back(d.pixel(x, y));
    return out;
}

TEST(ScreenScenes, EachSceneDrawsOverTheClosedPedalInEachOfItsLanguages) {
    std::map<std::pair<int, int>, std::vector<uint32_t>> closed;  // by window size
    std::set<std::string> files;
    for (const ScreenScene& scene : tolvanek_test::screen_scenes()) {
        const std::pair<int, int> size{scene.width, scene.height};
        if (!closed.count(size)) {
            // gone before the scenes: a living pedal would keep the bank's block for them
            MenuDriver pedal(false, scene.width, scene.height);
            pedal.frame();
            closed[size] = pixels(pedal);
        }
        for (int language = 0; language < (scene.both_languages ? 2 : 1); ++language) {
            EXPECT_TRUE(files.insert(tolvanek_test::scene_file_name(scene, language)).second) << scene.name;
            if (!scene.over_face) continue;
            auto d = tolvanek_test::play_scene(scene, language);
            EXPECT_NE(pixels(*d), closed[size]) << scene.name << " language " << language;
        }
    }
}

}  // namespace

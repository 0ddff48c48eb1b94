// The state chunk through the built bundle, as the offline renderer's --save-state / --load-state use
// it: a state saved after a change restores that change into a fresh instance and saves back to the
// same bytes; a damaged file is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controller_fixture.h"
#include "tools/bundle_renderer.h"

namespace {

std::unique_ptr<tolvanek::BundleRenderer> open_bundle() {
    ctl_test::use_empty_folders();
    std::string error;
    auto r = tolvanek::BundleRenderer::open(TOLVANEK_BUNDLE_DIR, 48000.0, 512,
                                            *jsfx::vst3::plugin_record().descriptor(), error);
    EXPECT_TRUE(r) << error;
    return r;
}

void render(tolvanek::BundleRenderer& r, int blocks) {
    std::vector<double> l(512, 0.0), rr(512, 0.0);
    for (int b = 0; b < blocks; ++b) r.process(l.data(), rr.data(), 512);
}

TEST(BundleState, SaveLoadSave) {
    std::string saved;
    {
        auto r = open_bundle();
        ASSERT_TRUE(r);
        r->schedule({{5, 3.0, 0}, {1, -2.5, 0}});  // Engine "Studio", Pitch -2.5
        render(*r, 4);
        EXPECT_EQ(r->latency(), 6208u);
        ASSERT_TRUE(r->save_state(saved));
    }
    ASSERT_EQ(saved.size(), 280u);
    double pitch = 0.0;
    std::memcpy(&pitch, saved.data() + 20, 8);
    EXPECT_EQ(pitch, -2.5);

    auto fresh = open_bundle();
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->load_state(saved));
    render(*fresh, 4);
    EXPECT_EQ(fresh->latency(), 6208u);
    std::string again;
    ASSERT_TRUE(fresh->save_state(again));
    EXPECT_EQ(again, saved);

    EXPECT_FALSE(fresh->load_state("JSFXVST3 but nothing more"));
    std::string after;
    ASSERT_TRUE(fresh->save_state(after));
    EXPECT_EQ(after, saved);
}

}  // namespace

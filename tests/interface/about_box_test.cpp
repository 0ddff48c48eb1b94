// The About box played through the frame driver: the help language, the window-size requests and the
// link (only where the host lets the program size its window), which size shows as selected, and that
// every other press closes the box and changes nothing else.
#include <gtest/gtest.h>

#include "tests/interface/menu_fixture.h"

namespace {

using tolvanek_test::MenuDriver;

// Layout offsets are multiplied by u, and a small margin moves each point inside its control:
// size_y is 366 * 4/3 + 10 = 498.
constexpr double u = 4.0 / 3.0;
constexpr double language_y = 338 * u + 10, size_y = 366 * u + 10;
constexpr double english_x = 108 * u + 20, russian_x = 108 * u + 80 * u + 20;
constexpr double link_x = 12 * u + 40, link_y = 132 * u + 124 * u;

// Buttons count from 0 at the left, 51 * u = 68 apart, so the press points are 154, 222, 290, 358
// and 426.
double size_button_x(int i) { return 108 * u + i * (46 * u + 5 * u) + 10; }

struct AboutBox : MenuDriver {
    // The host and zoom fields are set before the click, so the box already opens under them. A
    // test that needs another zoom overwrites the fields and runs a frame.
    explicit AboutBox(bool host_resize = true) {
        p.gfx_host_resize = host_resize ? 1 : 0;
        p.gfx_zoom = 1;
        p.gfx_zoom_os = 1;
        click(name_zone_x, bar_y);
    }
};

TEST(AboutBox, ASizeButtonAsksTheHostForItsZoomAndLeavesTheBoxOpen) {
    const double zooms[] = {0.5, 0.75, 1.0, 1.25, 1.5};
    for (int i = 0; i < 5; ++i) {
        AboutBox d;
        ASSERT_EQ(d.p.show_about, 1);
        d.click(size_button_x(i), size_y);
        EXPECT_EQ(d.p.gfx_zoom_req, zooms[i]) << i;
        EXPECT_EQ(d.p.show_about, 1) << i;
    }
}

TEST(AboutBox, TheLanguageButtonsSwitchTheHelpLanguageAndLeaveTheBoxOpen) {
    AboutBox d;
    // Russian goes first because help_lang starts at 0, English: pressing English first could not
    // show a change.
    d.click(russian_x, language_y);
    EXPECT_EQ(d.p.help_lang, 1);
    EXPECT_EQ(d.p.show_about, 1);
    d.click(english_x, language_y);
    EXPECT_EQ(d.p.help_lang, 0);
    EXPECT_EQ(d.p.show_about, 1);
}

TEST(AboutBox, TheLinkAsksForTheWebPage) {
    AboutBox d;
    d.frame(link_x, link_y);
    EXPECT_EQ(d.p.asite_hot, 1);
    d.click(link_x, link_y);
    EXPECT_EQ(d.p.gfx_site_req, 1);
    EXPECT_EQ(d.p.show_about, 1);
}

TEST(AboutBox, WithoutHostResizingSizeButtonsAndLinkAreNotThereAndAPressThereCloses) {
    for (auto [x, y] : {std::pair{size_button_x(1), size_y}, {link_x, link_y}}) {
        AboutBox d(false);
        // The pointer only rests here for one frame, so the hot flags are read while the box is
        // still open; -1 means no size button is hot.
        d.frame(x, y);
        EXPECT_EQ(d.p.asize_hot, -1);
        EXPECT_EQ(d.p.asite_hot, 0);
        d.click(x, y);
        EXPECT_EQ(d.p.gfx_zoom_req, 0);
        EXPECT_EQ(d.p.gfx_site_req, 0);
        EXPECT_EQ(d.p.show_about, 0);
    }
}

TEST(AboutBox, APressOnNoChoiceClosesTheBoxAndChangesNothingElse) {
    for (auto [x, y] : {std::pair{300.0, 260.0}, {256.0, 650.0}, {130.0, 20.0}}) {  // the box, the face, the A pill
        AboutBox d;
        // Both values are taken with the box already open, so the comparison below covers the
        // closing press alone. The A pill point would switch the slot if the press reached the
        // bar.
        const double pitch = d.slider(1), slot = d.p.ab_active;
        d.click(x, y);
        EXPECT_EQ(d.p.show_about, 0);
        EXPECT_EQ(d.p.help_lang, 0);
        EXPECT_EQ(d.p.gfx_zoom_req, 0);
        EXPECT_EQ(d.p.gfx_site_req, 0);
        EXPECT_EQ(d.p.ab_active, slot);
        EXPECT_EQ(d.slider(1), pitch);
    }
}

TEST(AboutBox, TheSelectedSizeIsTheZoomWithoutTheScreensScale) {
    struct Case {
        double zoom, screen;
        int selected;  // -1: none
    };
    // The selected button is the one whose zoom matches zoom / screen: 3 / 2 = 1.5 is button 4. A
    // small difference is tolerated: 1.01 still counts as 1.0, but 1.02 selects nothing, nor does
    // 0.6 / 0.5 = 1.2, which lies 0.05 from 1.25.
    const Case cases[] = {{2, 2, 2}, {1, 1, 2}, {0.75, 1, 1}, {3, 2, 4}, {1.01, 1, 2}, {1.02, 1, -1}, {0.6, 0.5, -1}};
    const uint32_t gold = 0xFFC9A24A, plain = 0xFF303238;
    for (const Case& c : cases) {
        AboutBox d;
        d.p.gfx_zoom = c.zoom;
        d.p.gfx_zoom_os = c.screen;
        d.frame();
        for (int i = 0; i < 5; ++i) {
            const uint32_t fill = d.pixel(static_cast<int>(size_button_x(i) - 4), static_cast<int>(size_y - 4));
            EXPECT_EQ(fill, i == c.selected ? gold : plain) << c.zoom << " / " << c.screen << " button " << i;
        }
    }
}

}  // namespace

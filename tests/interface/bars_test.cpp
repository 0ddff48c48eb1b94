// The top bar's pills and their actions, the bottom bar's help button and the help line, played through
// the frame driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/gfx/gfx_builtins.h"
#include "runtime/slots.h"
#include "tests/interface/control_fixture.h"

namespace {

using tolvanek_test::bit;
using tolvanek_test::FrameDriver;
using tolvanek_test::Pedal;
using Texts = std::vector<FrameDriver::DrawnText>;

constexpr double u = 4.0 / 3.0;
constexpr double mid = 17 * u;  // the pills' vertical centre

struct Point {
    double x, y;
};
// Press points inside the controls of the top bar, all on the pills' centre line, for the pedal at
// its default window size.
constexpr Point a_pill{125.33, mid};
constexpr Point b_pill{156, mid};
constexpr Point copy_pill{220, mid};
constexpr Point left_arrow{282, mid};
constexpr Point right_arrow{419.33, mid};
constexpr Point preset_field{350, mid};
constexpr Point save_pill{469.33, mid};

// Sliders 1..18 without the footswitch (6): what a preset or an A/B switch sets and reports.
constexpr uint64_t preset_sliders = ((uint64_t{1} << 18) - 1) & ~bit(6);

// The whole text has to match, so looking for "A" is not satisfied by a longer text that contains
// the letter.
bool drew(const Texts& texts, const std::string& text) {
    return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == text; });
}

// Returns the first exact match, or nullptr. The pointer leads into texts, so the vector has to
// outlive it; a temporary list must not be passed here.
const FrameDriver::DrawnText* find_text(const Texts& texts, const std::string& text) {
    for (const auto& t : texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

// ---- top bar ----

TEST(TopBar, ShowsTheNameTheVersionTheSlotsAndThePresetField) {
    Pedal t;
    const Texts texts = t.d.frame_texts();
    for (const char* text : {"TOLVANEK", "(by Quorvel) v1.6.0", "A", "B", "Copy to B", "\u2039", "\u203a", "Default",
                             "Save", "?"}) {
        EXPECT_TRUE(drew(texts, text)) << text;
    }
    EXPECT_EQ(t.text(90022), "(by Quorvel) v1.6.0");  // #nmv
}

TEST(TopBar, EveryClickOnTheSlotPillsTogglesTheActiveSlot) {
    Pedal t;
    const struct {
        Point at;
        double active_after;
        const char* copy_label;
    } clicks[] = {
        {a_pill, 1, "Copy to A"}, {a_pill, 0, "Copy to B"}, {b_pill, 1, "Copy to A"},
        {b_pill, 0, "Copy to B"}, {b_pill, 1, "Copy to A"}, {a_pill, 0, "Copy to B"},
    };
    for (const auto& c : clicks) {
        t.click(c.at.x, c.at.y);
        EXPECT_EQ(t.p.ab_active, c.active_after);
        EXPECT_TRUE(drew(t.d.frame_texts(), c.copy_label)) << c.copy_label;
    }
}

TEST(TopBar, SwitchingSlotsKeepsEachSlotsSettingsAndReportsThem) {
    Pedal t;
    t.slider(1) = 5;
    t.click(b_pill.x, b_pill.y);  // B starts as a copy of A
    EXPECT_EQ(t.slider(1), 5);
    t.slider(1) = -3;
    t.take_automated();
    t.click(a_pill.x, a_pill.y);
    EXPECT_EQ(t.p.ab_active, 0);
    EXPECT_EQ(t.slider(1), 5);
    // Only slider 1 differs between the slots, yet the switch reports the full set of preset
    // sliders.
    EXPECT_EQ(t.take_automated(), preset_sliders);
    t.click(a_pill.x, a_pill.y);
    EXPECT_EQ(t.slider(1), -3);
}

TEST(TopBar, CopyPutsTheCurrentSettingsIntoTheOtherSlotWithoutSwitching) {
    Pedal t;
    t.slider(1) = 7;
    t.take_automated();
    t.click(copy_pill.x, copy_pill.y);
    EXPECT_EQ(t.p.ab_active, 0);
    EXPECT_EQ(t.slider(1), 7);
    EXPECT_EQ(t.p.preset_current, 100);
    // Copying changes nothing that is being heard, so no slider may be reported.
    EXPECT_EQ(t.take_automated(), 0u);
    EXPECT_EQ(t.p.snapshot_used(1), 1);
    // Slot A is changed after the copy. Had slot B still been empty, switching to it would copy A
    // and give 0, so the 7 below can only come from the copy.
    t.slider(1) = 0;
    t.click(b_pill.x, b_pill.y);
    EXPECT_EQ(t.p.ab_active, 1);
    EXPECT_EQ(t.slider(1), 7);
}

TEST(TopBar, TheArrowsStepThroughTheFactoryPresetsAndWrapAround) {
    const struct {
        const char* what;
        double current;
        Point arrow;
        double loaded;
        const char* shown;
        double back_open;
    } cases[] = {
        {"Default, right", 100, right_arrow, 101, "Eb Standard", 0},
        {"Default, left", 100, left_arrow, 131, "Wide Dorian E", 1},  // it has the harmonizer on
        {"last row, right", 131, right_arrow, 100, "Default", 0},
        {"a middle row, left", 112, left_arrow, 111, "B Standard Mix", 0},
        {"a user preset, right", 2, right_arrow, 100, "Default", 0},
        {"a user preset, left", 40, left_arrow, 100, "Default", 0},
        {"no preset, left", -1, left_arrow, 100, "Default", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pedal t;
        // The sheets have to count as loaded, or the preset with the harmonizer on could not open
        // the back cover.
        t.p.back_img = 1;
        t.p.preset_current = c.current;
        t.take_automated();
        t.click(c.arrow.x, c.arrow.y);
        EXPECT_EQ(t.p.preset_current, c.loaded);
        EXPECT_EQ(t.take_automated(), preset_sliders);
        EXPECT_EQ(t.p.lsback, c.back_open);
        EXPECT_EQ(t.p.pm_open, 0);
        EXPECT_TRUE(drew(t.d.frame_texts(), c.shown));
        EXPECT_EQ(t.text(90023), c.shown);  // #pn
    }
}

TEST(TopBar, TheFieldShowsNoPresetAndShrinksALongNameToFit) {
    Pedal t;
    t.p.preset_current = -1;
    EXPECT_TRUE(drew(t.d.frame_texts(), "No preset"));
    EXPECT_LE(t.p.pn_tw, t.p.pn_w);

    // "Twin Lead E Minor" is wider than the field's room at the bar's font: it is drawn smaller to fit.
    for (auto [w, h] : {std::pair{512, 768}, {1024, 1536}}) {
        SCOPED_TRACE(w);
        FrameDriver d(w, h);
        d.p.preset_current = 112;
        d.frame();
        d.frame();
        // The room is 164 - 58 * 4/3 = 86.67 units, times the window's scale sc.
        EXPECT_NEAR(d.p.pn_w, (164 - 58 * u) * d.p.sc, 1e-9);
        EXPECT_GT(d.p.pn_tw, d.p.pn_w);
        // The font size shrinks in proportion to the overflow: a name 104 wide in a room of 86.67
        // would get 9 * 86.67 / 104 = 7.5.
        d.p.set_ui_font(9 * d.p.pn_w / d.p.pn_tw, 1);
        double width = 0, height = 0;
        d.p.measure_string(90023, width, height);
        EXPECT_LE(width, 1.05 * d.p.pn_w);  // whole-pixel font sizes may overshoot a little
        // The lower bound catches a name shrunk much further than the field needs.
        EXPECT_GT(width, 0.8 * d.p.pn_w);
    }
}

TEST(TopBar, TheFieldOpensThePresetMenuOnTheCurrentPresetsCategory) {
    const struct {
        double current;
        double category;
    } cases[] = {{100, 1}, {101, 1}, {111, 1}, {112, 2}, {123, 2}, {124, 3}, {131, 3}, {-1, 1}, {2, 4}, {99, 4}};
    // The cases sit on the category borders: 100 to 111 is category 1, 112 to 123 is 2, 124 to 131
    // is 3, and user presets such as 2 and 99 are 4. Without a preset the menu falls back to
    // category 1.
    for (const auto& c : cases) {
        Pedal t;
        t.p.preset_current = c.current;
        // A leftover scroll position, so that the reset to 0 on opening can be seen.
        t.p.pm_scroll = 3;
        t.press(preset_field.x, preset_field.y);
        EXPECT_EQ(t.p.pm_open, 1) << c.current;
        EXPECT_EQ(t.p.pm_scroll, 0);
        EXPECT_EQ(t.p.pm_cat, c.category) << c.current;
    }
}

TEST(TopBar, SaveOpensTheSaveMenuOnlyForAUserPreset) {
    Pedal user;
    user.p.preset_current = 5;
    user.press(save_pill.x, save_pill.y);
    // pm_open tells the menus apart: 1 is the preset menu, 2 the save menu, 0 none.
    EXPECT_EQ(user.p.pm_open, 2);

    Pedal factory;  // a factory preset is saved as a new user preset: the name editor opens on a free slot
    factory.press(save_pill.x, save_pill.y);
    EXPECT_EQ(factory.p.pm_open, 0);
    EXPECT_EQ(factory.p.name_edit_slot, 0);
}

TEST(TopBar, TheProductNameOpensTheAboutBox) {
    Pedal t;
    t.press(14, 2);
    EXPECT_EQ(t.p.show_about, 1);
}

// ---- bottom bar ----

// The line as the help text table gives it for a hint id and language.
std::string help_text(Pedal& t, double hint, bool russian) {
    // The tables in script memory hold string numbers, not text. For hint 9 in English, the entry
    // at tip_e + 9 is read and text() fetches the string it names.
    return t.text(jsfx::script::mem(t.p, (russian ? t.p.tip_r : t.p.tip_e) + hint));
}

TEST(HelpLine, ShowsTheHoveredZonesTextInTheChosenLanguageOnOneOrTwoLines) {
    const struct {
        Point at;
        double hint;
    } zones[] = {{{254.5, 311}, 0}, {{220, mid}, 131}, {{24, 740}, 135}, {{60, 400}, 9}, {{255.5, 618}, 7}};
    for (bool russian : {false, true}) {
        for (const auto& z : zones) {
            SCOPED_TRACE(testing::Message() << (russian ? "Russian " : "English ") << z.hint);
            Pedal t;
            t.p.help_lang = russian;
            const Texts texts = t.d.frame_texts(z.at.x, z.at.y);
            const std::string full = help_text(t, z.hint, russian);
            ASSERT_FALSE(full.empty());
            // The measuring below depends on the current font, so it is set to the help line's
            // size first; after a frame, another font may still be selected.
            t.p.set_ui_font(10.5, 0);
            double width = 0, height = 0;
            t.p.measure_string(jsfx::script::mem(t.p, (russian ? t.p.tip_r : t.p.tip_e) + z.hint), width, height);
            // 456 is the line's full width. A text that fits is drawn once, centred on y = 740,
            // the bar's middle; a wider one takes two lines centred 13 above and 13 below that.
            if (width <= 456) {
                const auto* line = find_text(texts, full);
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->x, 46);
                EXPECT_DOUBLE_EQ(line->y, 740 - height / 2);
                continue;
            }
            // Two lines: the first as long as fits, split at a blank, the blank dropped.
            const auto first_it = std::find_if(texts.begin(), texts.end(), [&](const auto& x) {
                return x.text.size() < full.size() && full.compare(0, x.text.size(), x.text) == 0 && x.x == 46;
            });
            ASSERT_NE(first_it, texts.end());
            const std::string first = first_it->text;
            ASSERT_LT(first.size(), full.size());
            EXPECT_EQ(full[first.size()], ' ');
            const auto* second = find_text(texts, full.substr(first.size() + 1));
            ASSERT_NE(second, nullptr);
            EXPECT_DOUBLE_EQ(first_it->y, 727 - height / 2);
            EXPECT_DOUBLE_EQ(second->y, 753 - height / 2);
            // String 0 serves as scratch space, because measure_string takes a string number and
            // not a text.
            t.p.write_string(0)->assign(first);
            t.p.measure_string(0, width, height);
            EXPECT_LE(width, 456);
            // The search starts behind the blank used for the split and finds the next possible
            // break. Without one, the only longer first line is the whole text, already measured
            // as too wide.
            const std::size_t next_blank = full.find(' ', first.size() + 1);
            if (next_blank != std::string::npos) {
                t.p.write_string(0)->assign(full.substr(0, next_blank));
                t.p.measure_string(0, width, height);
                EXPECT_GT(width, 456) << "a longer first line would have fitted";
            }
        }
    }
}

TEST(HelpLine, WrapsAtTheLastBlankThatFitsOrDrawsTheWholeTextOnTheFirstLine) {
    const std::string word(40, 'W');  // far wider than the line
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
        double first_y;
    } cases[] = {
        {"short", "Short help", {"Short help"}, 740},
        {"one long word", word, {word}, 727},
        {"a blank only in front", " " + word, {" " + word}, 727},
        {"split", "Drag it " + word, {"Drag it", word}, 727},
        {"split before a blank that does not fit", "Drag it " + word + " end", {"Drag it", word + " end"}, 727},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pedal t;
        constexpr double slot = 7;  // a string slot no interface code uses
        t.p.write_string(slot)->assign(c.text);
        // The table entry for hint 9 is pointed at the test's own string, so hovering that zone
        // shows the case's text.
        jsfx::script::mem(t.p, t.p.tip_e + 9) = slot;
        const Texts texts = t.d.frame_texts(60, 400);  // hint 9
        t.p.set_ui_font(10.5, 0);
        double width = 0, height = 0;
        t.p.measure_string(slot, width, height);
        std::vector<std::string> lines;
        std::vector<double> ys;
        for (const auto& x : texts) {
            // Help lines start at x = 46 in the bottom bar; the height limit leaves out texts
            // elsewhere in the window.
            if (x.x == 46 && x.y > 712) {
                lines.push_back(x.text);
                ys.push_back(x.y);
            }
        }
        EXPECT_EQ(lines, c.lines);
        // A failed EXPECT_EQ does not end the test, so an empty list still gets here and ys[0]
        // must not be read.
        if (!ys.empty()) {
            EXPECT_DOUBLE_EQ(ys[0], c.first_y - height / 2);
        }
    }
}

TEST(HelpLine, TheHelpButtonTurnsTheLineOffAndOn) {
    Pedal t;
    t.click(24 + 16.9, 740);  // beyond the drawn disc of 13.3, within the press radius of 17
    EXPECT_EQ(t.p.help_on, 0);
    // The pointer rests on a zone that has a help text, so a missing line means the help is off
    // and not that there was nothing to show.
    Texts texts = t.d.frame_texts(60, 400);
    EXPECT_TRUE(drew(texts, "?"));
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const auto& x) { return x.y > 712 && x.x == 46; }));
    t.click(24, 740 - 16.9);
    EXPECT_EQ(t.p.help_on, 1);
    texts = t.d.frame_texts(60, 400);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& x) { return x.y > 712 && x.x == 46; }));
}

// ---- pills ----

TEST(Pills, TheRasterPathCoversTheSameBoxAsTheAntiAliasedOne) {
    // A 20 x 10 pill with radius 4 at (100, 100), window 512 x 768 (1:1): the painted box is the same in
    // both paths; the raster path keeps its corners round.
    auto painted = [](double hq) {
        FrameDriver d;
        d.frame();
        d.p.gfx_hq = hq;
        d.gfx.begin_frame(d.p, d.width, d.height, d.scale);
        // A scale of 1 and no offset make the pill's coordinates equal to window pixels.
        d.p.sc = 1;
        d.p.ox = d.p.oy = 0;
        d.p.call_builtin(jsfx::builtins::gfx_set, 0.0, 0.0, 0.0, 1.0);
        // The black rectangle runs from 80 to 140 and from 80 to 130, so it covers every sampled
        // pixel and hides what the earlier frame drew there.
        d.p.call_builtin(jsfx::builtins::gfx_rect, 80.0, 80.0, 60.0, 50.0);
        d.p.set_rgb255(255, 255, 255);
        d.p.draw_pill(100, 100, 20, 10, 4);
        // Shapes may still wait in the batch, and they have to be drawn before the pixels are
        // read.
        d.gfx.flush_hq_batch();
        std::vector<int> lit;
        for (int y = 95; y < 115; ++y) {
            // A pixel counts as painted above half brightness, which turns anti-aliased edges into
            // a yes or no that both paths can be compared by.
            for (int x = 95; x < 125; ++x) lit.push_back((d.pixel(x, y) & 0xff) > 127);
        }
        return lit;
    };
    const std::vector<int> hq = painted(1), raster = painted(0);
    // The samples are stored row by row, 30 to a row from (95, 95): (110, 100) is entry 5 * 30 +
    // 15 = 165.
    auto at = [](const std::vector<int>& v, int x, int y) { return v[(y - 95) * 30 + (x - 95)]; };
    for (const auto* v : {&hq, &raster}) {
        EXPECT_TRUE(at(*v, 110, 100));   // top edge, middle
        EXPECT_TRUE(at(*v, 100, 105));   // left edge, middle
        EXPECT_TRUE(at(*v, 119, 105));   // right edge, middle
        EXPECT_TRUE(at(*v, 110, 109));   // bottom edge, middle
        // The pill fills columns 100 to 119 and rows 100 to 109, so column 120 and row 110 are the
        // first ones outside.
        EXPECT_FALSE(at(*v, 120, 105));  // past the right edge
        EXPECT_FALSE(at(*v, 110, 110));  // past the bottom edge
        EXPECT_FALSE(at(*v, 100, 100));  // a rounded corner
        EXPECT_FALSE(at(*v, 119, 109));
    }
}

}  // namespace

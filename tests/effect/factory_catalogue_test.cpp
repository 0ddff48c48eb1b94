// Guards the renderer's factory-preset lookup (any case, exact name) and the listing by category.
#include <gtest/gtest.h>

#include "effect/presets/factory_catalogue.h"
#include "tests/effect/preset_fixture.h"

namespace {

// Checks the catalogue's two text views of the factory rows on a fresh instance: a name looked up
// to its row, and the list of names under category headings. The lookup ignores case but wants the
// whole name, so a prefix, a trailing space or an empty name gives -1.
TEST(FactoryCatalogue, FindsEveryPresetByNameInAnyCase) {
    tolvanek_test::PresetInstance t;
    struct Case {
        const char* name;
        int row;
    } const cases[] = {
        {"Default", 0},        {"default", 0},          {"EB STANDARD", 1},   {"c# standard", 3},
        {"Bass", 10},          {"twin lead e minor", 12}, {"Neo-Classic A", 20}, {"Wide Dorian E", 31},
        {"", -1},              {"Wide", -1},            {"Bass ", -1},        {"Default2", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(tolvanek::find_factory_preset(t.p, c.name), c.row) << c.name;
}

TEST(FactoryCatalogue, ListsTheThirtyTwoNamesByCategory) {
    tolvanek_test::PresetInstance t;
    const std::string list = tolvanek::factory_preset_list(t.p);
    EXPECT_EQ(list.rfind("Default\n  Default\nFactory\n  Eb Standard\n", 0), 0u);
    EXPECT_NE(list.find("  B Standard Mix\nHarmonizer\n  Twin Lead E Minor\n"), std::string::npos);
    EXPECT_NE(list.find("  Blues Fourths A\nSplit\n  Wide Octaves\n"), std::string::npos);
    // The last entry is 16 characters: two of indent, 13 of name and the newline.
    EXPECT_EQ(list.substr(list.size() - 16), "  Wide Dorian E\n");
    int lines = 0;
    for (char c : list) lines += c == '\n';
    // Each name and each of the four category headings ends in one newline, giving 36.
    EXPECT_EQ(lines, 32 + 4);
}

}  // namespace

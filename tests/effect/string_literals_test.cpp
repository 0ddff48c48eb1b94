// Guards the string-literal table: a sample of every group by handle with its exact text, byte lengths
// that match the UTF-8 text, and rows copied whole into the program's literal pool.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "effect/tolvanek_program.h"

namespace {

// A handle is this base plus the row number, so 10084 is row 84 of the table.
constexpr int first_handle = 10000;

// The index is not checked: a handle must lie from first_handle up to, but not including,
// first_handle + literal_count.
const jsfx::StringLiteral& literal(int handle) { return TOLVANEK_Program::string_literals[handle - first_handle]; }

// Uses the stored length instead of searching for the terminator, so a wrong length in a row makes
// the text comparisons fail. The view points into the program's static table and copies nothing.
std::string_view text_of(int handle) {
    const jsfx::StringLiteral& row = literal(handle);
    return {row.text, static_cast<std::size_t>(row.length)};
}

// One expected row, used by both tables below: the first gives handles as plain numbers, the
// second takes them from the program's named constants.
struct Sample {
    int handle;
    const char* text;
};

// One or more rows of every group, texts exactly as the interface shows them.
constexpr Sample samples[] = {
    {10000, "v1.6.0"},
    {10001, "Default"},
    {10004, "C# Standard"},
    {10012, "B Standard Mix"},
    {10032, "Wide Dorian E"},
    {10033, "PITCH - the tuning, -15 ... +15 semitones (STEP: whole semitones). Drag or the wheel; double-click - 0."},
    {10034, "PITCH - строй, -15 ... +15 полутонов (STEP - целые полутона). Тяните или колесо; двойной клик - 0."},
    {10059, "HARMONY - the harmonizer on / off. LOCK lights when it follows the note you play; a chord - the intervals "
            "as on the key's root."},
    {10072, "Задняя крышка: MIX и гармонайзер. Гнездо или винт в углу закрывают её."},
    {10073, "A / B - two settings to compare; a click on the active one switches."},
    {10081, "? - this help line on or off. Its language is in the About box (click the name)."},
    {10082, "? - включает и выключает эту строку. Язык выбирается в About (клик по названию)."},
    {10083, "TOLVANEK"},
    {10084, ""},
    {10085, "%c"},
    {10086, "User %d"},
    {10087, "Arial"},
    {10088, "Имя пресета"},
    {10089, "Preset name"},
    {10091, "Enter a name..."},
    {10092, "Отмена"},
    {10095, "Save"},
    {10096, "Futura"},
    {10097, "TOLVANEK: TOLVANEK Plate.png / Parts.png not found next to the JSFX"},
    {10098, "T"}, {10099, "O"}, {10100, "L"}, {10101, "V"},
    {10102, "A"}, {10103, "N"}, {10104, "E"}, {10105, "K"},
    {10106, "IN"},
    {10108, "OPEN"},
    {10156, "TOLVANEK  REV B"},
    {10157, "CLOSE"},
    {10158, "(by Quorvel) %s"},
    {10159, "Copy to B"},
    {10161, "\u2039"},
    {10172, "Replace \"%s\""},
    {10174, "Удалить пресет \"%s\"?"},
    {10179, "Delete"},
    {10180, "T O L V A N E K"},
    {10181, "Строи и октавы для гитары: -15 ... +15 полутонов, аккорды тоже."},
    {10182, "Guitar tunings and octaves: -15 ... +15 semitones, chords too."},
    {10190, "English"},
    {10191, "Русский"},
    {10197, "Click anywhere else to close."},
};

// Plain handle numbers pin the position of each sampled text: inserting or removing a row in the
// middle of the table shifts the later ones and fails here, even if the named constants were moved
// along with it.
TEST(StringLiterals, SampleOfEveryGroupHasItsExactText) {
    for (const Sample& s : samples) {
        // The expected view is measured up to its terminator and the actual one by its stored
        // length, so this compares the bytes and the length together.
        EXPECT_EQ(text_of(s.handle), std::string_view(s.text)) << "handle " << s.handle;
    }
}

// The face and back-cover texts in the order they first appear, through the interface's named handles.
constexpr Sample interface_texts[] = {
    {static_cast<int>(TOLVANEK_Program::lit_in), "IN"},
    {static_cast<int>(TOLVANEK_Program::lit_out), "OUT"},
    {static_cast<int>(TOLVANEK_Program::lit_open), "OPEN"},
    {static_cast<int>(TOLVANEK_Program::lit_plus_format), "+%d"},
    {static_cast<int>(TOLVANEK_Program::lit_minus_format), "\u2212%d"},
    {static_cast<int>(TOLVANEK_Program::lit_step), "STEP"},
    {static_cast<int>(TOLVANEK_Program::lit_free), "FREE"},
    {static_cast<int>(TOLVANEK_Program::lit_tune), "TUNE"},
    {static_cast<int>(TOLVANEK_Program::lit_oct), "OCT"},
    {static_cast<int>(TOLVANEK_Program::lit_play), "PLAY"},
    {static_cast<int>(TOLVANEK_Program::lit_mix), "MIX"},
    {static_cast<int>(TOLVANEK_Program::lit_dry), "DRY"},
    {static_cast<int>(TOLVANEK_Program::lit_sub), "SUB"},
    {static_cast<int>(TOLVANEK_Program::lit_up), "UP"},
    {static_cast<int>(TOLVANEK_Program::lit_khz_format), "%.1f kHz"},
    {static_cast<int>(TOLVANEK_Program::lit_hz_format), "%d Hz"},
    {static_cast<int>(TOLVANEK_Program::lit_off), "OFF"},
    {static_cast<int>(TOLVANEK_Program::lit_voice_up_line), "V%d(+%d)"},
    {static_cast<int>(TOLVANEK_Program::lit_voice_down_line), "V%d(%d)"},
    {static_cast<int>(TOLVANEK_Program::lit_mix_spread_line), "%d%% S"},
    {static_cast<int>(TOLVANEK_Program::lit_percent_format), "%d%%"},
    {static_cast<int>(TOLVANEK_Program::lit_letter_c), "C"},
    {static_cast<int>(TOLVANEK_Program::lit_letter_d), "D"},
    {static_cast<int>(TOLVANEK_Program::lit_letter_e), "E"},
    {static_cast<int>(TOLVANEK_Program::lit_letter_f), "F"},
    {static_cast<int>(TOLVANEK_Program::lit_letter_g), "G"},
    {static_cast<int>(TOLVANEK_Program::lit_letter_a), "A"},
    {static_cast<int>(TOLVANEK_Program::lit_letter_b), "B"},
    {static_cast<int>(TOLVANEK_Program::lit_sharp), "#"},
    {static_cast<int>(TOLVANEK_Program::lit_major), "MAJOR"},
    {static_cast<int>(TOLVANEK_Program::lit_minor), "MINOR"},
    {static_cast<int>(TOLVANEK_Program::lit_harmonic_minor), "H.MIN"},
    {static_cast<int>(TOLVANEK_Program::lit_dorian), "DORIA"},
    {static_cast<int>(TOLVANEK_Program::lit_phrygian), "PHRYG"},
    {static_cast<int>(TOLVANEK_Program::lit_mixolydian), "MIXO"},
    {static_cast<int>(TOLVANEK_Program::lit_pentatonic), "PENTA"},
    {static_cast<int>(TOLVANEK_Program::lit_blues), "BLUES"},
    {static_cast<int>(TOLVANEK_Program::lit_mix_readout), "MIX %d"},
    {static_cast<int>(TOLVANEK_Program::lit_wet_readout), "WET %d%%"},
    {static_cast<int>(TOLVANEK_Program::lit_voice_off_readout), "V%d OFF"},
    {static_cast<int>(TOLVANEK_Program::lit_voice_up_readout), "V%d +%d"},
    {static_cast<int>(TOLVANEK_Program::lit_voice_down_readout), "V%d %d"},
    {static_cast<int>(TOLVANEK_Program::lit_key), "KEY"},
    {static_cast<int>(TOLVANEK_Program::lit_v1), "V1"},
    {static_cast<int>(TOLVANEK_Program::lit_scale), "SCALE"},
    {static_cast<int>(TOLVANEK_Program::lit_v2), "V2"},
    {static_cast<int>(TOLVANEK_Program::lit_v3), "V3"},
    {static_cast<int>(TOLVANEK_Program::lit_dry_wet), "DRY/WET"},
    {static_cast<int>(TOLVANEK_Program::lit_on), "ON"},
    {static_cast<int>(TOLVANEK_Program::lit_lock), "LOCK"},
    {static_cast<int>(TOLVANEK_Program::lit_harmony), "HARMONY"},
    {static_cast<int>(TOLVANEK_Program::lit_spread), "SPREAD"},
    {static_cast<int>(TOLVANEK_Program::lit_board_caption), "TOLVANEK  REV B"},
    {static_cast<int>(TOLVANEK_Program::lit_close), "CLOSE"},
    {static_cast<int>(TOLVANEK_Program::lit_futura), "Futura"},
    {static_cast<int>(TOLVANEK_Program::lit_arial), "Arial"},
    {static_cast<int>(TOLVANEK_Program::lit_missing_image), "TOLVANEK: TOLVANEK Plate.png / Parts.png not found next to the JSFX"},
    {static_cast<int>(TOLVANEK_Program::lit_copy_to_a), "Copy to A"},
    {static_cast<int>(TOLVANEK_Program::lit_question), "?"},
    {static_cast<int>(TOLVANEK_Program::lit_delete_title_en), "Delete preset \"%s\"?"},
    {static_cast<int>(TOLVANEK_Program::lit_about_line_5), "please write to us through the web page."},
    {static_cast<int>(TOLVANEK_Program::lit_click_to_close_en), "Click anywhere else to close."},
};

// Checks that each named constant still leads to its text. If a row moves without its constant, or
// two constants are swapped, the interface would draw the wrong caption, and the failing handle is
// printed here.
TEST(StringLiterals, InterfaceHandlesNameTheirTexts) {
    for (const Sample& s : interface_texts) {
        EXPECT_EQ(text_of(s.handle), std::string_view(s.text)) << "handle " << s.handle;
    }
}

// Every text appears once, and only the one empty literal is empty: a row left unfilled or a text written
// twice shows up here.
TEST(StringLiterals, RowsAreFilledAndDistinct) {
    // The set compares the texts by content, not by address, so two separate rows with the same
    // words collide. Holding views is enough because the table outlives the test.
    std::set<std::string_view> seen;
    for (int n = 0; n < TOLVANEK_Program::literal_count; ++n) {
        const std::string_view t = text_of(first_handle + n);
        // Row 84 must be empty and is left out of the set; any other empty row fails below.
        if (first_handle + n == 10084) {
            EXPECT_TRUE(t.empty());
            continue;
        }
        EXPECT_FALSE(t.empty()) << "handle " << first_handle + n;
        // insert reports false in second when an equal text is already there, so the failure names
        // the later of the two rows.
        EXPECT_TRUE(seen.insert(t).second) << "handle " << first_handle + n << " repeats \"" << t << "\"";
    }
}

// Lengths count bytes, not characters, and a Cyrillic letter takes two. A length typed by counting
// letters would cut such a text in half: "Отмена" would get 6 instead of 12.
TEST(StringLiterals, LengthsAreByteCountsOfTheText) {
    for (int n = 0; n < TOLVANEK_Program::literal_count; ++n) {
        const jsfx::StringLiteral& row = TOLVANEK_Program::string_literals[n];
        // Ends the test at a null text, because strlen on the next line must not be given one.
        ASSERT_NE(row.text, nullptr) << "handle " << first_handle + n;
        // strlen stops at the first zero byte, so this also fails for a row whose stored length
        // runs past its terminator.
        EXPECT_EQ(static_cast<std::size_t>(row.length), std::strlen(row.text)) << "handle " << first_handle + n;
    }
    // Six Cyrillic letters, two bytes each.
    EXPECT_EQ(literal(10092).length, 12);
    // "‹" is U+2039, three bytes.
    EXPECT_EQ(literal(10161).length, 3);
}

// Walks each text one character at a time: the lead byte tells how many bytes must follow, and
// each of these is checked before moving on. This catches a text cut inside a character or saved
// in a one-byte encoding.
TEST(StringLiterals, EveryRowIsWellFormedUtf8) {
    for (int n = 0; n < TOLVANEK_Program::literal_count; ++n) {
        const std::string_view t = text_of(first_handle + n);
        std::size_t i = 0;
        while (i < t.size()) {
            // The cast matters where char is signed: a byte such as 0xD0 would be negative, and
            // the shifts below would not give the expected patterns.
            const auto lead = static_cast<unsigned char>(t[i]);
            // The top bits give the number of continuation bytes: 0xD0 >> 5 is 6, so one follows;
            // 0xE2 >> 4 is 14, so two follow. The 9 marks a byte that cannot start a character,
            // such as a stray continuation byte 0x80, and the next check rejects it.
            const std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 9;
            ASSERT_LE(extra, 3u) << "handle " << first_handle + n << " byte " << i;
            // i + extra is the character's last byte. It must lie inside the text before the loop
            // below reads it, which rejects a text that ends in mid-character.
            ASSERT_LT(i + extra, t.size()) << "handle " << first_handle + n;
            // Continuation bytes have the form 10xxxxxx, so shifting by 6 must leave 2. For "‹",
            // the bytes 0x80 and 0xB9 after the lead 0xE2 both do.
            for (std::size_t k = 1; k <= extra; ++k)
                ASSERT_EQ(static_cast<unsigned char>(t[i + k]) >> 6, 2u) << "handle " << first_handle + n;
            // Moves past the lead and its continuation bytes, so i is again at a lead byte or at
            // the end of the text.
            i += extra + 1;
        }
    }
}

TEST(StringLiterals, ProgramCopiesRowsWhole) {
    auto program = std::make_unique<TOLVANEK_Program>();
    // TOLVANEK_Program's static table has the same name as the base class's vector and hides it.
    // The cast to the base reaches the program's own pool of strings instead of the table.
    const std::vector<std::string>& pool = static_cast<const jsfx::Program&>(*program).string_literals;
    // Stops here on a wrong size, because the lines below index the pool without a bounds check.
    ASSERT_EQ(pool.size(), static_cast<std::size_t>(TOLVANEK_Program::literal_count));
    // The pool is indexed by row, without the 10000 of the handles, so this is handle 10084. The
    // empty row must keep its place, or the texts after it would shift down by one.
    EXPECT_EQ(pool[84], "");
    EXPECT_EQ(pool[92], "Отмена");
    // The size in bytes shows that the copy was not shortened to the six letters.
    EXPECT_EQ(pool[92].size(), 12u);
    EXPECT_EQ(pool[181].size(), static_cast<std::size_t>(literal(10181).length));
    EXPECT_EQ(pool[0], "v1.6.0");
}

}  // namespace

// Guards the UTF-8 <-> UTF-16 conversion of host texts: exact code units, cuts that never split a
// character, and malformed input turned into one U+FFFD per maximal bad sequence instead of garbage
// or a fault.
#include <gtest/gtest.h>

#include <string>

#include "vst3/base/strings.h"

namespace {

using namespace Steinberg;

std::u16string to16(std::string_view text, std::size_t capacity = string128_units) {
    char16 buffer[string128_units * 2];
    const std::size_t n = copy_utf8_to_utf16(text, buffer, capacity);
    EXPECT_EQ(buffer[n], u'\0');
    return std::u16string(buffer, n);
}

TEST(Text16, ConvertsBothWays) {
    struct Case {
        const char* utf8;
        const char16* utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"Studio", u"Studio"},
        {"Отмена", u"Отмена"},
        {"\u2039 -6.0 dB \u203a", u"\u2039 -6.0 dB \u203a"},
        {"\xF0\x9F\x8E\xB8", u"\U0001F3B8"},  // guitar, a surrogate pair
        {"Привет \xF0\x9F\x8E\xB8", u"Привет \U0001F3B8"},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},  // the largest of three and four bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to16(c.utf8), std::u16string(c.utf16)) << c.utf8;
        EXPECT_EQ(utf8_to_utf16(c.utf8), std::u16string(c.utf16)) << c.utf8;
        EXPECT_EQ(utf16_to_utf8(c.utf16, string128_units), c.utf8);
        EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
    }
    EXPECT_EQ(utf16_to_utf8(nullptr, string128_units), "");
}

TEST(Text16, CutsFitTheArrayAtACharacterBoundary) {
    const std::string long_ascii(200, 'x');
    EXPECT_EQ(to16(long_ascii).size(), string128_units - 1);

    // 126 letters then a pair: the pair would need units 126 and 127, leaving no room for the end.
    const std::string before_pair = std::string(126, 'a') + "\xF0\x9F\x8E\xB8";
    EXPECT_EQ(to16(before_pair), std::u16string(126, u'a'));
    EXPECT_EQ(to16(std::string(125, 'a') + "\xF0\x9F\x8E\xB8").size(), 127u);

    char16 one[1] = {u'z'};
    EXPECT_EQ(copy_utf8_to_utf16("abc", one, 1), 0u);
    EXPECT_EQ(one[0], u'\0');
    EXPECT_EQ(copy_utf8_to_utf16("abc", nullptr, 5), 0u);
    char16 small[4];
    EXPECT_EQ(copy_utf8_to_utf16("ab\xF0\x9F\x8E\xB8", small), 2u);  // the pair does not fit
    EXPECT_EQ(std::u16string(small), u"ab");

    // A full array without its terminator is read up to its size.
    char16 full[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(utf16_to_utf8(full, 3), "abc");
    EXPECT_EQ(utf16_to_utf8(full, 2), "ab");

    char8 bytes[4];
    copy_utf8("a\xD0\x9F\xD0\x9F", bytes);  // never ends inside a character
    EXPECT_STREQ(bytes, "a\xD0\x9F");
}

TEST(Text16, MalformedInputBecomesOneReplacementPerMaximalSubpart) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"two stray continuations", "\x80\xBF", u"\uFFFD\uFFFD"},
        {"invalid lead", "a\xFF" "b", u"a\uFFFDb"},
        {"truncated at the end", "a\xD0", u"a\uFFFD"},
        {"truncated three-byte at the end", "\xE2\x82", u"\uFFFD"},
        {"truncated before ascii", "\xE2\x80z", u"\uFFFDz"},
        {"truncated four-byte before a letter", "\xF0\x9F\x8E\xD0\x9F", u"\uFFFD\u041F"},
        {"overlong slash: C0 never leads", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead beyond F4", "\xF5\x80", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to16(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.name;
    }

    const char16 lone_high[] = {u'a', 0xD83C, u'b', 0};
    EXPECT_EQ(utf16_to_utf8(lone_high, string128_units), "a\xEF\xBF\xBD" "b");
    const char16 lone_low[] = {0xDFB8, 0};
    EXPECT_EQ(utf16_to_utf8(lone_low), "\xEF\xBF\xBD");
    const char16 high_at_limit[] = {u'a', 0xD83C, 0xDFB8};
    EXPECT_EQ(utf16_to_utf8(high_at_limit, 2), "a\xEF\xBF\xBD");
}

}  // namespace

#include <clocale>

#include "vst3/base/edit_controller.h"
#include "vst3/base/strings.h"

namespace {

// A host with a decimal-comma locale must still get and give "0.50", never "0,50".
TEST(ParameterTexts, DefaultTextsIgnoreTheHostLocale) {
    Steinberg::Vst::ParameterInfo info{};
    info.stepCount = 0;
    Steinberg::Vst::Parameter continuous(info);
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be missing; the check holds either way
    Steinberg::Vst::String128 text{};
    continuous.toString(0.5, text);
    EXPECT_EQ(Steinberg::utf16_to_utf8(text, 128), "0.50");
    Steinberg::Vst::ParamValue normalized = -1;
    EXPECT_TRUE(continuous.fromString(u" 0.25", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.25);
    EXPECT_FALSE(continuous.fromString(u"abc", normalized));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace

// Every text the interface draws comes from the string-literal table through a named handle of
// members/literals.h. This walks the handles the interface's sources use: each is declared, names a row
// with text, and each two-language pair is a Russian row followed by its English row. It also guards
// that no row of the table is left without text (the one empty literal aside).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "effect/tolvanek_program.h"

namespace {

namespace fs = std::filesystem;

const fs::path interface_folder = fs::path(__FILE__).parent_path().parent_path().parent_path() / "effect" / "interface";

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// name -> handle, as declared in members/literals.h.
std::map<std::string, int> declared_handles() {
    std::map<std::string, int> handles;
    const std::string text = read_file(interface_folder / "members" / "literals.h");
    const std::regex declaration(R"(static constexpr double (lit_\w+) = (\d+);)");
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
        handles[(*it)[1]] = std::stoi((*it)[2]);
    return handles;
}

// Every lit_ name used by the interface's sources outside literals.h.
std::set<std::string> used_names() {
    std::set<std::string> names;
    const std::regex use(R"(\blit_\w+)");
    for (const auto& entry : fs::recursive_directory_iterator(interface_folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "literals.h") continue;
        const std::string text = read_file(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) names.insert(it->str());
    }
    return names;
}

std::string row_text(int handle) {
    const jsfx::StringLiteral& row = TOLVANEK_Program::string_literals[handle - 10000];
    return {row.text, static_cast<std::size_t>(row.length)};
}

TEST(InterfaceLiterals, EveryHandleTheInterfaceUsesNamesARowWithText) {
    const std::map<std::string, int> handles = declared_handles();
    ASSERT_GT(handles.size(), 100u) << interface_folder;
    const std::set<std::string> names = used_names();
    ASSERT_GT(names.size(), 50u);
    for (const std::string& name : names) {
        const auto it = handles.find(name);
        ASSERT_NE(it, handles.end()) << name << " is used but not declared";
        ASSERT_GE(it->second, 10000) << name;
        ASSERT_LT(it->second, 10000 + TOLVANEK_Program::literal_count) << name;
        EXPECT_FALSE(row_text(it->second).empty()) << name;
    }
}

TEST(InterfaceLiterals, EachTwoLanguageTextIsARussianRowBeforeItsEnglishRow) {
    const std::map<std::string, int> handles = declared_handles();
    int pairs = 0;
    for (const auto& [name, handle] : handles) {
        if (!name.ends_with("_en")) continue;
        const auto russian = handles.find(name.substr(0, name.size() - 3) + "_ru");
        ASSERT_NE(russian, handles.end()) << name;
        EXPECT_EQ(russian->second, handle - 1) << name;
        EXPECT_NE(row_text(russian->second), row_text(handle)) << name;
        ++pairs;
    }
    EXPECT_GE(pairs, 12);
}

TEST(InterfaceLiterals, NoRowOfTheTableIsLeftWithoutText) {
    constexpr int empty_literal = 10084;  // "": the empty string the preset code copies
    for (int handle = 10000; handle < 10000 + TOLVANEK_Program::literal_count; ++handle) {
        if (handle == empty_literal) continue;
        EXPECT_FALSE(row_text(handle).empty()) << handle;
    }
}

}  // namespace

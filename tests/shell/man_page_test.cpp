// The man page names the main menu's lines as the screen shows them, in both languages.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/main_menu.h"
#include "shell/settings.h"
#include "tests/support/scripted_platform.h"

namespace {

// The texts the menu draws in its column of lines (x 50), top to bottom.
std::vector<std::string> menuLines(int language) {
    resetScriptedPlatform();
    languageIndex = language;
    drawMainMenu(1);
    std::vector<std::string> lines;
    const std::string column = "drawText(50,";
    for (const std::string& call : kitLog()) {
        if (call.rfind(column, 0) == 0) {
            const std::size_t text = call.find(',', column.size()) + 1;
            lines.push_back(call.substr(text, call.size() - 1 - text));
        }
    }
    return lines;
}

// The headings of the menu's list in the page: the line after each .TP, from the paragraph
// that introduces the menu to the end of the list.
std::vector<std::string> pageHeadings(std::string& introduction) {
    std::ifstream in(WARRENS_MAN_PAGE);
    std::vector<std::string> headings;
    bool inList = false;
    bool heading = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("The main menu", 0) == 0) {
            inList = true;
            introduction = line;
        } else if (inList && line == ".TP") {
            heading = true;
        } else if (inList && heading) {
            headings.push_back(line);
            heading = false;
        } else if (inList && (line == ".PP" || line.rfind(".SH", 0) == 0)) {
            break;
        }
    }
    return headings;
}

TEST(ManPage, ListsEveryLineOfTheMainMenuInBothLanguagesInItsOrder) {
    const std::vector<std::string> chinese = menuLines(0);
    const std::vector<std::string> english = menuLines(1);
    languageIndex = 0;
    ASSERT_EQ(chinese.size(), english.size());
    std::string introduction;
    const std::vector<std::string> headings = pageHeadings(introduction);
    ASSERT_EQ(headings.size(), chinese.size()) << introduction;
    const char* const counts[] = {"no", "one", "two", "three", "four", "five", "six"};
    EXPECT_NE(introduction.find(std::string(counts[chinese.size()]) + " lines"), std::string::npos)
        << introduction;
    for (std::size_t line = 0; line < headings.size(); ++line) {
        // A heading names the line in Chinese, then in English (quoted where it has blanks).
        const std::string& heading = headings[line];
        const std::size_t zh = heading.find(chinese[line]);
        const std::size_t en = heading.find(english[line], zh == std::string::npos ? 0 : zh);
        EXPECT_NE(zh, std::string::npos) << heading << " is not " << chinese[line];
        EXPECT_NE(en, std::string::npos) << heading << " is not " << english[line];
    }
}

} // namespace

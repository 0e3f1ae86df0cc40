#include <gtest/gtest.h>

#include "shell/settings.h"
#include "shell/texts.h"

namespace {

TEST(TextTable, ChineseRowIsStoredAsGbk) {
    EXPECT_EQ(TextTable[0], "\xB5\xDA"); // 第
    EXPECT_EQ(TextTable[TEXT_MAP_SIZE_VALUE], "5\xA1\xC1"
                                              "5"); // 5×5
}

TEST(TextTable, RowsHoldTheirTextsAndTheRestIsEmpty) {
    EXPECT_NE(TextTable[TEXT_TITLE].find("Kadu"), std::string::npos);
    const std::string& englishTitle = TextTable[TEXTS_PER_LANGUAGE + TEXT_TITLE];
    EXPECT_EQ(englishTitle.size(), 91u);
    EXPECT_EQ(englishTitle.back(), ' ');
    for (int i = 0; i < 2 * TEXTS_PER_LANGUAGE; ++i) {
        EXPECT_FALSE(TextTable[i].empty()) << "entry " << i;
    }
    for (int i = 2 * TEXTS_PER_LANGUAGE; i < TEXT_TABLE_SIZE; ++i) {
        EXPECT_TRUE(TextTable[i].empty()) << "entry " << i;
    }
}

TEST(TextTable, LookupFollowsTheLanguage) {
    languageIndex = 1;
    EXPECT_EQ(textOf(TEXT_MENU_SETTINGS), "settings");
    languageIndex = 0;
    EXPECT_EQ(toWide(textOf(TEXT_MENU_SETTINGS)), L"设置");
}

TEST(ToWide, WidensEveryChineseTextAsItReads) {
    struct Case {
        int id;
        const wchar_t* wide;
    };
    const Case cases[] = {
        {TEXT_HINT_LEVEL_6, L"，随机终点，祝你好运！"},
        {TEXT_LEVEL_1_CAPTION, L"第1关,欢迎!"},
        {TEXT_TITLE, L"走迷宫v1.2.2  Kadu制作     WS/上下键切换，H键选中,Esc键退出"},
        {TEXT_MAP_SIZE_VALUE, L"5\u00D75"},
        {TEXT_MAP_SIZE_VALUE + 5, L"55×55"},
        {TEXT_BGM_VALUE + 1, L"开启"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toWide(TextTable[c.id]), c.wide) << "TextId " << c.id;
    }
    EXPECT_EQ(toWide(TextTable[TEXTS_PER_LANGUAGE + TEXT_TITLE]).size(), 91u);
}

TEST(ToWide, ConvertsAnyLengthWholeAndSurvivesBadBytes) {
    std::string longText;
    for (int i = 0; i < 3000; ++i) {
        longText += TextTable[TEXT_MENU_SETTINGS];
    }
    std::wstring wide = toWide(longText);
    ASSERT_EQ(wide.size(), 6000u);
    EXPECT_EQ(wide.substr(5998), L"设置");

    EXPECT_EQ(toWide(std::string("a\xFF"
                                 "b")),
              L"a\uFFFDb");
    EXPECT_EQ(toWide(""), L"");
}

} // namespace

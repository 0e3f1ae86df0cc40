/*
 * Checks the table of texts byte for byte against a fixture file, then the lookup by language and
 * the conversion to wide text. The fixture is UTF-8 while the table's first half is GBK, so the
 * expected Chinese texts pass through gbkFromUtf8 before they are compared. toWide is tested in
 * the other direction, from the table's bytes to wide literals. The lookup depends on the global
 * languageIndex, which its test sets itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif
#include <string>
#include <vector>

#include "shell/settings.h"
#include "shell/texts.h"
#include "tests/support/scripted_platform.h"

namespace {

// The bytes are spelt out, so this check needs neither the fixture nor a converter.
TEST(TextTable, ChineseRowIsStoredAsGbk) {
    EXPECT_EQ(TextTable[0], "\xB5\xDA"); // 第
    // The literal is split because a hex escape takes in every hex digit after it: the 5 would
    // become part of \xC1.
    EXPECT_EQ(TextTable[TEXT_MAP_SIZE_VALUE], "5\xA1\xC1"
                                              "5"); // 5×5
}

// The table's Chinese row is GBK. The one place the tests convert to it: with iconv where
// there is one, with the code-page calls on Windows.
std::string gbkFromUtf8(const std::string& utf8) {
#ifdef _WIN32
    // With no output buffer the call only measures. The flag makes malformed UTF-8 return 0
    // instead of being patched with a substitute.
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                               static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), wideLength);
    BOOL lossy = FALSE;
    // 936 is the Windows code page for GBK. lossy is set when a character has no GBK form and a
    // default one takes its place.
    const int length =
        WideCharToMultiByte(936, 0, wide.data(), wideLength, nullptr, 0, nullptr, &lossy);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(936, 0, wide.data(), wideLength, out.data(), length, nullptr, &lossy);
    // The call also returns 0 for an empty input, so only a 0 for non-empty text means bad UTF-8.
    EXPECT_TRUE(wideLength > 0 || utf8.empty()) << "not UTF-8: " << utf8;
    EXPECT_FALSE(lossy) << "not convertible to GBK: " << utf8;
    return out;
#else
    iconv_t converter = iconv_open("GBK", "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "no UTF-8 to GBK converter";
    // EXPECT_NE records the failure but carries on, so this return keeps iconv from being called
    // with an invalid handle.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string in = utf8;
    // GBK takes at most 2 bytes for a character and UTF-8 at least 1, so double the input is
    // always enough.
    std::string out(in.size() * 2, '\0');
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft),
              static_cast<std::size_t>(-1))
        << "not convertible to GBK: " << utf8;
    iconv_close(converter);
    // iconv counts outLeft down as it writes. 第 is 3 bytes in UTF-8: of the 6 reserved, 2 are used
    // and 4 are cut off.
    out.resize(out.size() - outLeft);
    return out;
#endif
}

// The 27 texts of both languages, from tests/shell/fixtures/texts.txt: entry TextId is the
// Chinese text in GBK, entry 27 + TextId the English one.
std::vector<std::string> givenTexts() {
    std::vector<std::string> texts(2 * TEXTS_PER_LANGUAGE);
    std::vector<bool> seen(TEXTS_PER_LANGUAGE);
    std::ifstream in(WARRENS_TEXTS_FIXTURE);
    EXPECT_TRUE(in) << "cannot read " << WARRENS_TEXTS_FIXTURE;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        // TextId "Chinese" "English"
        std::size_t quotes[4];
        std::size_t from = 0;
        // Once a quote is missing, npos is passed on to the rest. Adding 1 to it would wrap to 0
        // and restart the search at the beginning of the line.
        for (std::size_t& quote : quotes) {
            quote = from == std::string::npos ? from : line.find('"', from);
            from = quote == std::string::npos ? quote : quote + 1;
        }
        int id = std::atoi(line.c_str());
        // A missing quote is npos and so fails the first test, as does anything after the last
        // quote. The range must hold before id is used as an index below.
        bool wellFormed = quotes[3] == line.size() - 1 && id >= 0 && id < TEXTS_PER_LANGUAGE;
        EXPECT_TRUE(wellFormed) << line;
        if (!wellFormed) {
            continue;
        }
        EXPECT_FALSE(seen[id]) << "TextId " << id << " twice";
        seen[id] = true;
        texts[id] = gbkFromUtf8(line.substr(quotes[0] + 1, quotes[1] - quotes[0] - 1));
        texts[TEXTS_PER_LANGUAGE + id] = line.substr(quotes[2] + 1, quotes[3] - quotes[2] - 1);
    }
    // A missing line would leave an empty expected text; the count reports it as a gap in the
    // fixture.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), TEXTS_PER_LANGUAGE);
    return texts;
}

TEST(TextTable, EveryEntryIsTheGivenTextAndTheRestAreEmpty) {
    std::vector<std::string> given = givenTexts();
    for (int entry = 0; entry < TEXT_TABLE_SIZE; ++entry) {
        // Entries beyond both languages must be empty, which also keeps the index within given.
        std::string expected = entry < 2 * TEXTS_PER_LANGUAGE ? given[entry] : "";
        EXPECT_EQ(TextTable[entry], expected)
            << "entry " << entry << " reads \"" << narrowUtf8(toWide(TextTable[entry]))
            << "\" instead of \"" << narrowUtf8(toWide(expected)) << "\"";
    }
    EXPECT_EQ(TextTable[TEXTS_PER_LANGUAGE + TEXT_TITLE].size(), 91u);
}

TEST(TextTable, LookupFollowsTheLanguage) {
    languageIndex = 1;
    EXPECT_EQ(textOf(TEXT_MENU_SETTINGS), "settings");
    // The second switch shows the lookup follows the variable at each call, and leaves Chinese
    // selected.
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
    // The English title is ASCII, so its 91 bytes must give 91 wide characters.
    EXPECT_EQ(toWide(TextTable[TEXTS_PER_LANGUAGE + TEXT_TITLE]).size(), 91u);
}

TEST(ToWide, ConvertsAnyLengthWholeAndSurvivesBadBytes) {
    std::string longText;
    // Each round adds two characters, 4 bytes in GBK, so 12000 bytes must give 6000 characters. A
    // fixed buffer would cut this short, which the last two characters would reveal.
    for (int i = 0; i < 3000; ++i) {
        longText += TextTable[TEXT_MENU_SETTINGS];
    }
    std::wstring wide = toWide(longText);
    ASSERT_EQ(wide.size(), 6000u);
    EXPECT_EQ(wide.substr(5998), L"设置");

    // FF cannot start a GBK character. It must become one U+FFFD without swallowing the b after
    // it.
    EXPECT_EQ(toWide(std::string("a\xFF"
                                 "b")),
              L"a\uFFFDb");
    EXPECT_EQ(toWide(""), L"");
}

} // namespace

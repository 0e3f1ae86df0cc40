// The same text at the same height takes the same room on both desktops: every text of the
// game, at every height it is drawn at, in the Kai face both editions are given (Debian's AR PL
// UKai; the wine prefix has it as "KaiTi"). The Windows edition renders the list through GDI
// under wine (tests/platform/windows/text_ink.cpp) and hands it over with its ink; the Linux
// edition's renderer draws each text of it here.
#include "wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/font_testing.h"
#include "platform/utf8.h"

namespace {

// Glyph shapes differ a little between the two rasterisers; where a line ends may not.
constexpr int LEEWAY = 2;

struct Ink {
    int height = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int width = 0;
    std::string text;
};

std::wstring wideOf(const std::string& utf8) {
    const std::u32string characters = decodeUtf8(utf8);
    return std::wstring(characters.begin(), characters.end());
}

Ink inkOf(const TextMask& mask) {
    Ink ink{0, mask.width, -1, mask.height, -1, mask.width, {}};
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (mask.rows[y * mask.pitch + x] != 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

std::vector<Ink> windowsInk() {
    std::string folder = (std::filesystem::temp_directory_path() / "warrens-text-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "ink.txt";
    std::vector<Ink> read;
    // Wine's drive Z: is the machine's root.
    if (e2e::runUnderWine({WARRENS_TEXT_INK, "Z:" + file.string()})) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            Ink ink;
            fields >> ink.height >> ink.left >> ink.right >> ink.top >> ink.bottom >> ink.width;
            fields.get();
            std::getline(fields, ink.text);
            read.push_back(ink);
        }
    }
    std::filesystem::remove_all(folder);
    return read;
}

TEST(WindowsText, EveryTextTakesTheRoomItTakesOnLinux) {
    const std::vector<Ink> windows = windowsInk();
    // Both languages' menus, captions and banners at the five heights.
    ASSERT_GE(windows.size(), 60u) << "the Windows edition listed too few texts";
    for (const Ink& drawn : windows) {
        SCOPED_TRACE(std::to_string(drawn.height) + " px: " + drawn.text);
        const FontFace* font = fontForCell(drawn.height, L"楷体");
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(fontFamily(font), "AR PL UKai CN");
        const Ink linux = inkOf(fontRender(font, drawn.height, wideOf(drawn.text)));
        ASSERT_GE(drawn.right, 0) << "no ink on Windows";
        EXPECT_NEAR(drawn.right, linux.right, LEEWAY) << "where the ink ends";
        EXPECT_NEAR(drawn.left, linux.left, LEEWAY) << "where the ink starts";
        EXPECT_NEAR(drawn.width, linux.width, LEEWAY) << "the box";
        EXPECT_NEAR(drawn.top, linux.top, LEEWAY) << "the ink's top row";
        EXPECT_NEAR(drawn.bottom, linux.bottom, LEEWAY) << "the ink's bottom row";
    }
}

} // namespace

// Every text the game draws, at every height it draws it at, as this edition renders it: one
// line each to the file named, "height left right top bottom width text" (the ink's first and
// last column and row in the text's box, the box's width, the text in UTF-8), for the Linux
// side to hold against its own rendering (tests/e2e/windows_text_e2e_test.cpp).
#include <algorithm>
#include <cstdio>

#include "platform/font_testing.h"
#include "platform/windows/win32.h"
#include "tests/platform/canvas_check.h"
#include "tests/platform/windows/game_texts.h"

namespace {

std::string utf8Of(const std::wstring& text) {
    std::string out(text.size() * 3, '\0');
    out.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: text_ink OUTPUT\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    for (const auto& [text, height] : gameTextsAsDrawn()) {
        const TextMask& mask = fontRender(fontForCell(height, KAI), height, text);
        int left = mask.width;
        int right = -1;
        int top = mask.height;
        int bottom = -1;
        for (int y = 0; y < mask.height; ++y) {
            for (int x = 0; x < mask.width; ++x) {
                if (mask.rows[y * mask.pitch + x] != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        std::fprintf(out, "%d %d %d %d %d %d %s\n", height, left, right, top, bottom, mask.width,
                     utf8Of(text).c_str());
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

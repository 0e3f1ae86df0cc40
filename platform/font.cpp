/*
 * Estimates a line's width from character codes alone, without a font.
 */
#include "platform/font.h"

int widthWithoutFace(int cellHeight, std::wstring_view text) {
    int width = 0;
    for (wchar_t c : text) {
        width += static_cast<unsigned>(c) < 0x1100 ? cellHeight / 2 : cellHeight;
    }
    return width;
}

/*
 * Draws text through GDI into an off-screen bitmap and reads the pixels back as ink or no ink. The
 * drawing context must exist first, then a font and a large enough bitmap are selected, then text
 * is drawn, and only then can ink be measured or copied. All calls share one context and one
 * bitmap, so a new drawing blanks its rectangle of the last one.
 */
#include "platform/windows/text_bitmap.h"

#include <algorithm>

namespace {

HDC drawing = nullptr;
HBITMAP bitmap = nullptr;
HGDIOBJ bitmapBefore = nullptr;
HGDIOBJ fontBefore = nullptr;
const std::uint32_t* bitmapBits = nullptr;
int bitmapWidth = 0;
int bitmapHeight = 0;

bool inked(std::uint32_t pixel) {
    // The top byte is no colour and is ignored; even the faintest smoothed edge, say 0x010101, is
    // ink.
    return (pixel & 0xFFFFFF) != 0;
}

const std::uint32_t* bitmapRow(int y) {
    // Rows are as wide as the bitmap, not the last text; 32-bit pixels need no row padding.
    return bitmapBits + static_cast<std::size_t>(y) * bitmapWidth;
}

} // namespace

bool startTextDrawing() {
    if (drawing == nullptr) {
        drawing = CreateCompatibleDC(nullptr);
    }
    return drawing != nullptr;
}

HDC textDrawing() {
    return drawing;
}

void selectTextFont(HFONT font) {
    HGDIOBJ before = SelectObject(drawing, font);
    // Later predecessors are callers' fonts, which may be deleted by the time the context closes.
    if (fontBefore == nullptr) {
        fontBefore = before;
    }
}

void deselectTextFont() {
    SelectObject(drawing, fontBefore);
}

bool textBitmapFor(int width, int height) {
    if (bitmap != nullptr && width <= bitmapWidth && height <= bitmapHeight) {
        return true;
    }
    // Neither side shrinks: 100 × 20 asked to hold 50 × 40 becomes 100 × 40.
    const int newWidth = std::max(width, bitmapWidth);
    const int newHeight = std::max(height, bitmapHeight);
    const BITMAPINFO information = topDownBitmap(newWidth, newHeight);
    void* bits = nullptr;
    HBITMAP made = CreateDIBSection(drawing, &information, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (made == nullptr) {
        return false;
    }
    // Selecting the new bitmap releases the old one, which GDI could not delete while selected.
    HGDIOBJ before = SelectObject(drawing, made);
    if (bitmap == nullptr) {
        bitmapBefore = before;
    } else {
        DeleteObject(bitmap);
    }
    bitmap = made;
    bitmapBits = static_cast<const std::uint32_t*>(bits);
    bitmapWidth = newWidth;
    bitmapHeight = newHeight;
    return true;
}

void drawTextUnclipped(const wchar_t* text, int count, const std::vector<INT>& steps, int x, int y,
                       int width, int height) {
    RECT whole{0, 0, width, height};
    SetBkColor(drawing, RGB(0, 0, 0));
    SetTextColor(drawing, RGB(255, 255, 255));
    ExtTextOutW(drawing, 0, 0, ETO_OPAQUE, &whole, nullptr, 0, nullptr);
    SetBkMode(drawing, TRANSPARENT);
    ExtTextOutW(drawing, x, y, 0, nullptr, text, static_cast<UINT>(count),
                steps.empty() ? nullptr : steps.data());
    // GDI may batch its calls; the pixels are read directly, so they must be finished first.
    GdiFlush();
}

void widenToInk(int width, int height, int& first, int& last) {
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = bitmapRow(y);
        // Only columns outside the range are searched: from first = 10, last = -1 at width 10, ink
        // at 3 and 6 gives 3 and 6. Without ink, both stay unchanged.
        for (int x = 0; x < first; ++x) {
            if (inked(row[x])) {
                first = x;
                break;
            }
        }
        for (int x = width - 1; x > last; --x) {
            if (inked(row[x])) {
                last = x;
                break;
            }
        }
    }
}

void copyInk(int first, int width, int height, std::uint8_t* out) {
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = bitmapRow(y) + first;
        for (int x = 0; x < width; ++x) {
            *out++ = inked(row[x]) ? 1 : 0;
        }
    }
}

void closeTextDrawing() {
    if (drawing != nullptr) {
        if (fontBefore != nullptr) {
            SelectObject(drawing, fontBefore);
        }
        if (bitmap != nullptr) {
            SelectObject(drawing, bitmapBefore);
            DeleteObject(bitmap);
        }
        DeleteDC(drawing);
    }
    drawing = nullptr;
    bitmap = nullptr;
    bitmapBefore = fontBefore = nullptr;
    bitmapBits = nullptr;
    bitmapWidth = bitmapHeight = 0;
}

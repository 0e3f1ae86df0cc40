// The drawing kit: one fixed window and immediate-mode drawing into it.
// This header and services.h are all the game knows of the platform.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A colour packed as 0x00BBGGRR, red in the lowest byte.
using Color = std::uint32_t;

// A picture, empty (0 x 0) until loaded. Pixels are row-major, packed like Color.
struct IMAGE {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;
};

// openWindow flag: no close box and no Close command.
constexpr int WINDOW_NO_CLOSE = 2;
// putImage raster operation: plain copy, white included.
constexpr std::uint32_t PUT_COPY = 0xCC0020;

void openWindow(int width, int height, int flags);
void closeWindow();

void setLineColor(Color color);
void setFillColor(Color color);
void setTextColor(Color color);
void setTextBackColor(Color color);
// A cell height of `height` pixels; width 0 is the face's natural width.
void setTextStyle(int height, int width, std::wstring_view face);

// Both corners inclusive: a one-pixel ring in the line colour, the inside in the fill colour.
void fillRect(int left, int top, int right, int bottom);
// One line whose box, filled in the text background colour, has its top-left at (x, y).
void drawText(int x, int y, std::wstring_view text);

// Decodes the program's resource `type`/`name` into `image`. A width or height of 0 stands for
// the picture's own; the image takes that size when empty, or when `resize` is set and its
// size differs; it is cleared to black and the picture stretched into it.
void loadImageResource(IMAGE* image, std::wstring_view type, std::wstring_view name, int width,
                       int height, bool resize);
void putImage(int x, int y, const IMAGE* image, std::uint32_t op);

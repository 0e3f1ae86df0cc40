// Windows' own headers, with what the front end needs and nothing that clashes with the
// standard library (min/max macros) or the game's names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// A 32-bit bitmap of `width` × `height`, its first row at the top, as GDI is to read or make
// it.
inline BITMAPINFO topDownBitmap(int width, int height) {
    BITMAPINFO information{};
    information.bmiHeader.biSize = sizeof information.bmiHeader;
    information.bmiHeader.biWidth = width;
    information.bmiHeader.biHeight = -height;
    information.bmiHeader.biPlanes = 1;
    information.bmiHeader.biBitCount = 32;
    information.bmiHeader.biCompression = BI_RGB;
    return information;
}

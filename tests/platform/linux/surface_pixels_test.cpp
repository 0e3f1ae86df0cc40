// The canvas's colours in every kind of surface a window system may hand out: each pixel as
// SDL itself would set it, and nothing beside the row written.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/linux/surface_pixels.h"

namespace {

// Checks writePixels against SDL for several pixel formats. For each format two identical surfaces
// are made: one gets ROW through writePixels, the other gets the same colours one pixel at a time
// through SDL_MapRGB and SDL_FillRect, and then their whole memory is compared.
constexpr Color ROW[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000,
                         0xFF901E, 0x123456, 0x7F8081, 0xFFBB70, 0x010203};
constexpr int COUNT = static_cast<int>(sizeof ROW / sizeof ROW[0]);
// Blank columns on both sides and blank rows above and below let a write outside the row show up.
constexpr int LEFT = 3, WIDTH = LEFT + COUNT + 2, HEIGHT = 3;

SDL_Surface* surfaceOf(Uint32 format) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, format);
    if (surface != nullptr && surface->format->palette != nullptr) {
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i) {
            // Three bits of red, three of green, two of blue: index 0xE0 gives (252, 0, 0).
            colors[i] =
                SDL_Color{Uint8((i >> 5) * 36), Uint8((i >> 2 & 7) * 36), Uint8((i & 3) * 85), 255};
        }
        SDL_SetPaletteColors(surface->format->palette, colors, 0, 256);
    }
    return surface;
}

TEST(SurfacePixels, EachFormatHoldsWhatSdlMapsTheColourTo) {
    const Uint32 formats[] = {
        SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_ARGB8888,
        SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_RGB24,    SDL_PIXELFORMAT_BGR24,
        SDL_PIXELFORMAT_RGB565,   SDL_PIXELFORMAT_RGB555,   SDL_PIXELFORMAT_INDEX8,
    };
    for (Uint32 format : formats) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        SDL_Surface* written = surfaceOf(format);
        SDL_Surface* expected = surfaceOf(format);
        ASSERT_NE(written, nullptr) << SDL_GetError();
        ASSERT_NE(expected, nullptr) << SDL_GetError();
        for (int i = 0; i < COUNT; ++i) {
            const SDL_Rect spot{LEFT + i, 1, 1, 1};
            // A Color keeps red in its low byte, so 0x0000FF is pure red. For ARGB8888 and
            // RGBA8888, SDL_MapRGB also sets alpha to opaque, which writePixels must match.
            SDL_FillRect(expected, &spot,
                         SDL_MapRGB(expected->format, ROW[i] & 0xFF, ROW[i] >> 8 & 0xFF,
                                    ROW[i] >> 16 & 0xFF));
        }
        writePixels(written, LEFT, 1, ROW, COUNT);
        // Uses the pitch, not the width, so padding at the row ends is compared too.
        EXPECT_EQ(std::memcmp(written->pixels, expected->pixels,
                              static_cast<std::size_t>(written->pitch) * HEIGHT),
                  0);
        SDL_FreeSurface(written);
        SDL_FreeSurface(expected);
    }
}

} // namespace

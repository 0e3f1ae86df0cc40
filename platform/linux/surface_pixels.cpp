/*
 * Writes a run of canvas colours into one surface row, choosing by the surface's pixel format
 * between a straight copy, a red-blue swap, a palette lookup and SDL's converter. Nothing is
 * clipped, so the whole run must lie inside the surface.
 */
#include "platform/linux/surface_pixels.h"

#include <SDL.h>

#include <cstring>

void writePixels(SDL_Surface* surface, int x, int y, const Color* source, int count) {
    const SDL_PixelFormat* format = surface->format;
    auto* target =
        static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * format->BytesPerPixel;
    // The canvas's own packing: red in the lowest byte.
    if (format->format == SDL_PIXELFORMAT_XBGR8888) {
        std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(Color));
        return;
    }
    if (format->format == SDL_PIXELFORMAT_XRGB8888) {
        for (int i = 0; i < count; ++i) {
            Color color = source[i];
            // Red and blue trade places and the top byte becomes zero: 0xFF332211 turns into
            // 0x00112233.
            Uint32 pixel = (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
            std::memcpy(target + 4 * i, &pixel, 4);
        }
        return;
    }
    // SDL converts to every format but one with a palette, where it maps colour by colour.
    if (SDL_ISPIXELFORMAT_INDEXED(format->format)) {
        for (int i = 0; i < count; ++i) {
            Color color = source[i];
            target[i] = static_cast<Uint8>(
                SDL_MapRGB(format, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
        }
        return;
    }
    // The run is converted as an image one row high, so the source pitch is simply its length in
    // bytes.
    SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_XBGR8888, source,
                      count * static_cast<int>(sizeof(Color)), format->format, target,
                      surface->pitch);
}

// The picture as the window shows it: at the canvas's own size, or scaled (scaling.h). The
// front ends say which size the window shows and take the shown pixels from here, so that no
// front end keeps a size or a scaled row of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "platform/scaling.h"

// The size the window shows the canvas at from now on; the canvas's own until set.
void showPictureAt(PictureSize size);
PictureSize shownPictureSize();

// The shown pixels that canvas pixels `damage` reach, clipped to the shown picture.
CanvasRect shownDamage(const CanvasRect& damage);

// Shown row `y` from column `left` to `right` (inclusive): the canvas's own row when shown at
// its size, else computed into a buffer that the next call reuses.
const Color* shownPixels(int y, int left, int right);

// Shown pixels `area` (inclusive) into `out`, row after row, each colour made the system's own
// by `pixel`.
template <typename Convert>
void copyShownArea(const CanvasRect& area, Convert pixel, std::vector<std::uint32_t>& out) {
    const int width = area.right - area.left + 1;
    const int height = area.bottom - area.top + 1;
    out.resize(width > 0 && height > 0 ? static_cast<std::size_t>(width) * height : 0);
    std::uint32_t* target = out.data();
    for (int y = area.top; y < area.top + height && width > 0; ++y) {
        const Color* source = shownPixels(y, area.left, area.right);
        for (int x = 0; x < width; ++x) {
            *target++ = pixel(source[x]);
        }
    }
}

// The figure is known by its skin, a colour that nothing else the game draws has: its box on the
// canvas is the box of those pixels. Only what was presented is looked at, so a move costs two
// cells' worth of pixels.
#include "platform/web/figure.h"

#include <emscripten.h>

#include <algorithm>

// The page's side of the front end (site/*.js): the figure's box, or none (width 0).
EM_JS(void, pageFigure, (int left, int top, int width, int height),
      { Module.page.screen.figure(left, top, width, height); });

namespace {

// The explorer's skin (resources/explorer.txt), packed 0x00BBGGRR.
constexpr Color FIGURE_SKIN = 236 | 180 << 8 | 132 << 16;
// The largest box the figure's skin covers: a cell of the largest size.
constexpr int LARGEST_FIGURE = 26;

CanvasRect shown;

bool sameRect(const CanvasRect& a, const CanvasRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool overlaps(const CanvasRect& a, const CanvasRect& b) {
    return !isEmptyRect(a) && !isEmptyRect(b) && a.left <= b.right && b.left <= a.right &&
           a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

void trackFigure(const CanvasRect& area, bool whole) {
    CanvasRect found;
    const int right = std::min(area.right, CANVAS_WIDTH - 1);
    const int bottom = std::min(area.bottom, CANVAS_HEIGHT - 1);
    for (int y = std::max(area.top, 0); y <= bottom; ++y) {
        const Color* row = canvasRow(y);
        for (int x = std::max(area.left, 0); x <= right; ++x) {
            if (row[x] == FIGURE_SKIN) {
                found = unitedRect(found, CanvasRect{x, y, x, y});
            }
        }
    }
    // Skin over a larger box is no single figure: a screen of another kind.
    if (!isEmptyRect(found) && (found.right - found.left >= LARGEST_FIGURE ||
                                found.bottom - found.top >= LARGEST_FIGURE)) {
        found = CanvasRect{};
    }
    CanvasRect now = shown;
    if (!isEmptyRect(found)) {
        now = found;
    } else if (whole || overlaps(area, shown)) {
        now = CanvasRect{};
    }
    if (sameRect(now, shown)) {
        return;
    }
    shown = now;
    if (isEmptyRect(shown)) {
        pageFigure(0, 0, 0, 0);
    } else {
        pageFigure(shown.left, shown.top, shown.right - shown.left + 1,
                   shown.bottom - shown.top + 1);
    }
}

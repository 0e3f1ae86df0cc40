/*
 * Serves shown pixels straight from the canvas or through the scaler, depending on the size last
 * given to showPictureAt.
 */
#include "platform/shown_picture.h"

#include <algorithm>
#include <vector>

namespace {

PictureSize shownSize{CANVAS_WIDTH, CANVAS_HEIGHT};
bool scaled = false;
std::vector<Color> scaledRow;

} // namespace

void showPictureAt(PictureSize size) {
    shownSize = size;
    scaled = size.width != CANVAS_WIDTH || size.height != CANVAS_HEIGHT;
    // The scaler keeps its previous setup at the canvas's own size; nothing below consults it
    // while `scaled` is false.
    if (scaled) {
        setShownSize(size);
    }
}

PictureSize shownPictureSize() {
    return shownSize;
}

CanvasRect shownDamage(const CanvasRect& damage) {
    if (isEmptyRect(damage)) {
        return CanvasRect{};
    }
    const CanvasRect reached = scaled ? shownArea(damage) : damage;
    // Damage wholly off the picture comes out with right below left or bottom below top, which
    // copyShownArea turns into no pixels.
    return CanvasRect{std::max(reached.left, 0), std::max(reached.top, 0),
                      std::min(reached.right, shownSize.width - 1),
                      std::min(reached.bottom, shownSize.height - 1)};
}

const Color* shownPixels(int y, int left, int right) {
    if (!scaled) {
        return canvasRow(y) + left;
    }
    scaledRow.resize(static_cast<std::size_t>(right - left + 1));
    shownRow(y, left, right, scaledRow.data());
    return scaledRow.data();
}

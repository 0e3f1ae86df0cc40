// The picture as the window shows it: at the canvas's own size, or scaled (scaling.h). The
// front ends say which size the window shows and take the shown pixels from here, so that no
// front end keeps a size or a scaled row of its own.
#pragma once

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

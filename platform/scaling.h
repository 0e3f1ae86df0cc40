// The canvas shown at another size than its own, for screens without room for it pixel for
// pixel: scaled down to fit by an area filter (each shown pixel the mean of the canvas area it
// covers, so that text stays readable), or, on a dense screen with room to spare, scaled up by
// a whole factor. A canvas shown at its own size never comes here.
#pragma once

#include "platform/canvas.h"

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The size to show `picture` at in a usable `area`: the picture's own when it fits, scaled up
// by the largest whole factor up to `density` that fits, or scaled down to fit with its aspect
// kept. An area of no size (unknown) shows the picture as it is.
PictureSize fitPicture(PictureSize picture, PictureSize area, int density);

// The desktop's pixel density as a whole factor, 1 on an ordinary screen: from the display's
// dots per inch (0 when unknown) and the toolkits' scale settings GDK_SCALE and
// QT_SCALE_FACTOR (null when unset).
int desktopScale(float dpi, const char* gdkScale, const char* qtScaleFactor);

// The size the canvas is shown at from now on: smaller than the canvas, or a whole multiple.
void setShownSize(PictureSize size);

// The shown pixels that a change of the canvas pixels `damage` reaches, whole pixels, clipped
// to the shown size.
CanvasRect shownArea(const CanvasRect& damage);

// Shown row `y` from column `left` to `right` (inclusive), computed from the canvas into
// `out`, packed like the canvas's colours.
void shownRow(int y, int left, int right, Color* out);

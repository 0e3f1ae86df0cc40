// Where the player figure stands on the canvas, for the page's view of a small screen that
// follows it (site/view.js).
#pragma once

#include "platform/canvas.h"

// Looks for the figure in `area` of the canvas, just presented; `whole` when that was the whole
// picture, where no figure found means none is shown. Tells the page what changed.
void trackFigure(const CanvasRect& area, bool whole);

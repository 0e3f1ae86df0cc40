// How the Linux edition sizes the Kai face for a cell. The build-time tool that measures the
// face for the browser edition (tools/text_metrics.cpp) sizes it the same way, so both
// share these.
#pragma once

#include <SDL_ttf.h>

#include "platform/font.h"

// The largest point size whose line height does not pass the cell: some heights cannot be
// reached exactly, and the point size is not the line height.
int fitPointSize(TTF_Font* font, int cellHeight);

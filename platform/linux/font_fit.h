// How the Linux edition sizes the Kai face for a cell. The build-time tool that measures the
// face for the browser edition (resources/text_metrics.cpp) sizes it the same way, so both
// share these.
#pragma once

#include <SDL_ttf.h>

// Text this high is drawn unhinted: the hinter keeps small glyphs crisp, but at this size it
// changes next to nothing one can see, and costs three quarters of the time a text takes.
constexpr int UNHINTED_FROM = 30;

// The largest point size whose line height does not pass the cell: some heights cannot be
// reached exactly, and the point size is not the line height.
int fitPointSize(TTF_Font* font, int cellHeight);

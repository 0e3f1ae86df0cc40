// The memory bitmap GDI draws the game's text into, and its drawing context: used by one thread
// at a time, as the text's own rule has it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/windows/win32.h"

// Makes the drawing context, once; whether there is one.
bool startTextDrawing();
// The drawing context; null until started, or when it could not be made.
HDC textDrawing();
// Selects `font` into the drawing context; the first selection's predecessor is kept for
// deselectTextFont and the end.
void selectTextFont(HFONT font);
// Selects the context's own font again, so that the one selected may be deleted.
void deselectTextFont();
// Makes the bitmap at least `width` × `height`, selected into the drawing context; false when
// it cannot be made.
bool textBitmapFor(int width, int height);
// `text` in white on black at pen position (`x`, `y`), each character `steps` on from the last
// (GDI's own where there are none), nothing clipped but by the bitmap's edges.
void drawTextUnclipped(const wchar_t* text, int count, const std::vector<INT>& steps, int x, int y,
                       int width, int height);
// Widens [first, last] to every column of the bitmap's `width` × `height` with a glyph pixel.
void widenToInk(int width, int height, int& first, int& last);
// The bitmap's `width` columns from `first` on, `height` rows: 1 where there is ink, else 0.
void copyInk(int first, int width, int height, std::uint8_t* out);
// Deletes the bitmap and the drawing context, the fonts selected given back first.
void closeTextDrawing();

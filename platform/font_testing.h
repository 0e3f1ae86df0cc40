// What a font really is, for tests that check the front end's choice of it.
#pragma once

#include <string>

#include "platform/front_end.h"

// What the font really is, for checking the choice: its family and its line height in pixels.
std::string fontFamily(const FontFace* font);
int fontLineHeight(const FontFace* font);
// Whether the font has a glyph of its own for `character`.
bool fontHasGlyph(const FontFace* font, char32_t character);

// Faces for the kit's text: a face name and a cell height resolve to an open font, kept open
// for the life of the program so that drawing a text never opens anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct FontFace;

// Text this high is drawn unhinted on Linux, and laid out so on every desktop: the hinter keeps
// small glyphs crisp, but at this size it changes next to nothing one can see, and costs three
// quarters of the time a text takes.
constexpr int UNHINTED_FROM = 30;

// A rendered line: `height` rows of `pitch` bytes, nonzero where a glyph pixel is. `width` is
// the width of its box: the line's advance, or more where glyphs reach beyond it. Valid until
// the next fontRender.
struct TextMask {
    int width = 0;
    int height = 0;
    int pitch = 0;
    const std::uint8_t* rows = nullptr;
};

// The width of a line's box where no face at all can be opened, so the box is filled all the
// same: half the cell for narrow characters, the whole cell for wide ones. Shared by every
// front end's fontRender.
int widthWithoutFace(int cellHeight, std::wstring_view text);

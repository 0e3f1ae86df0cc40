#include "platform/font.h"

namespace {

TextMask noGlyphs;

} // namespace

struct FontFace {};

const FontFace* fontForCell(int /*cellHeight*/, std::wstring_view /*face*/) {
    return nullptr;
}

// Without a face the box still gets a plausible width: half the cell for narrow characters,
// the whole cell for wide ones.
const TextMask& fontRender(const FontFace* /*font*/, int cellHeight, std::wstring_view text) {
    int width = 0;
    for (wchar_t character : text) {
        width += static_cast<unsigned>(character) < 0x1100 ? cellHeight / 2 : cellHeight;
    }
    noGlyphs = TextMask{width, 0, 0, nullptr};
    return noGlyphs;
}

std::string fontFamily(const FontFace* /*font*/) {
    return {};
}
int fontLineHeight(const FontFace* /*font*/) {
    return 0;
}
bool fontHasGlyph(const FontFace* /*font*/, char32_t /*character*/) {
    return false;
}

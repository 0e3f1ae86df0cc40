#include "platform/web/text_layout.h"

#include <algorithm>

namespace {

int floorPixels(long long position) {
    return static_cast<int>(position >= 0 ? position / 64 : -((-position + 63) / 64));
}

} // namespace

const GlyphMeasure* glyphMeasure(std::span<const char32_t> characters, const CellMetrics& metrics,
                                 char32_t c) {
    const auto found = std::lower_bound(characters.begin(), characters.end(), c);
    if (found == characters.end() || *found != c) {
        return nullptr;
    }
    return &metrics.glyphs[found - characters.begin()];
}

// The renderer places each glyph at the whole pixel its running position falls in, and the line
// reaches from the leftmost ink (or the origin) to the rightmost ink or the whole pixel the
// last advance ends in, whichever lies further out.
int layOutLine(std::span<const char32_t> characters, const CellMetrics& metrics,
               std::wstring_view text, std::vector<int>& origins) {
    origins.clear();
    long long position = 0;
    int left = 0;
    int right = 0;
    for (wchar_t c : text) {
        const GlyphMeasure* glyph = glyphMeasure(characters, metrics, static_cast<char32_t>(c));
        if (glyph == nullptr) {
            return -1;
        }
        const int origin = floorPixels(position);
        origins.push_back(origin);
        left = std::min(left, origin + glyph->left);
        right = std::max(right, origin + glyph->left + glyph->width);
        position += glyph->advance;
    }
    right = std::max(right, floorPixels(position));
    for (int& origin : origins) {
        origin -= left;
    }
    return right - left;
}

// Lines of text laid out as the Linux edition's renderer lays them out, from its measures of
// the face (made at build time by tools/text_metrics.cpp into text_metrics.inc). No browser
// call: the build-time tool and the Linux tests use it as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// One character at one size: its advance in 1/64 pixel, and its ink from `left` pixels right of
// its origin, `width` pixels wide.
struct GlyphMeasure {
    std::int16_t advance;
    std::int8_t left;
    std::uint8_t width;
};

// The face at one cell height: the point size the renderer picks for it, its ascent and line
// height in pixels, and one measure per character of the measured set, in its order.
struct CellMetrics {
    int cellHeight;
    int points;
    int ascent;
    int lineHeight;
    const GlyphMeasure* glyphs;
};

// The measure of `c` at `metrics`, where `characters` (ascending) holds it; else null.
const GlyphMeasure* glyphMeasure(std::span<const char32_t> characters, const CellMetrics& metrics,
                                 char32_t c);

// The width of the line `text`, with each character's origin (whole pixels from the line's
// left edge) in `origins`; -1 when a character has no measure.
int layOutLine(std::span<const char32_t> characters, const CellMetrics& metrics,
               std::wstring_view text, std::vector<int>& origins);

/*
 * Turns a face's head, hhea and hmtx tables into whole-pixel sizes and steps, using integers in
 * 1/64 pixel. sizeAsOnLinux comes first, with the font selected into the device context: it
 * settles the em, swaps in a font of that em and fills the LinuxSizing. placeLine then needs that
 * sizing and the returned font still selected. An empty advance list sends it to GDI's own widths.
 */
#include "platform/windows/font_layout.h"

#include <algorithm>

#include "platform/font.h"

namespace {

// GetFontData wants the first letter in the lowest byte: "head" becomes 0x64616568.
constexpr DWORD tableTag(const char (&name)[5]) {
    return static_cast<DWORD>(name[0]) | static_cast<DWORD>(name[1]) << 8 |
           static_cast<DWORD>(name[2]) << 16 | static_cast<DWORD>(name[3]) << 24;
}

int bigEndian16(const std::uint8_t* at) {
    return at[0] << 8 | at[1];
}

int ceilPixels(long long position) {
    return static_cast<int>((position + 63) >> 6);
}

int floorPixels(long long position) {
    return static_cast<int>(position >> 6);
}

} // namespace

bool readFaceMeasures(HDC dc, FaceMeasures& measures) {
    std::uint8_t head[2];
    std::uint8_t hhea[36];
    if (GetFontData(dc, tableTag("head"), 18, head, sizeof head) != sizeof head ||
        GetFontData(dc, tableTag("hhea"), 0, hhea, sizeof hhea) != sizeof hhea) {
        return false;
    }
    measures.unitsPerEm = bigEndian16(head);
    // Both are signed: a descender below the baseline is negative, so subtracting it adds to the
    // line's height.
    measures.ascender = static_cast<std::int16_t>(bigEndian16(hhea + 4));
    measures.descender = static_cast<std::int16_t>(bigEndian16(hhea + 6));
    measures.advanceCount = bigEndian16(hhea + 34);
    // scaleAt divides by the em square, so zero must not get through.
    return measures.unitsPerEm > 0 && measures.ascender - measures.descender > 0;
}

std::vector<std::uint16_t> readAdvances(HDC dc, const FaceMeasures& measures) {
    // Each entry is four bytes, the advance in the first two.
    const DWORD size = static_cast<DWORD>(measures.advanceCount) * 4;
    std::vector<std::uint8_t> table(size);
    std::vector<std::uint16_t> advances;
    if (size > 0 && GetFontData(dc, tableTag("hmtx"), 0, table.data(), size) == size) {
        for (int glyph = 0; glyph < measures.advanceCount; ++glyph) {
            advances.push_back(static_cast<std::uint16_t>(bigEndian16(table.data() + 4 * glyph)));
        }
    }
    return advances;
}

long long scaleAt(const FaceMeasures& measures, int em) {
    return (static_cast<long long>(em) * 64 * 65536 + measures.unitsPerEm / 2) /
           measures.unitsPerEm;
}

// Rounds halves away from zero, alike for both signs. At em 16 of 1000 units the scale is 67109,
// and 500 units give 512, which is 8 pixels.
long long scaledUnits(long long units, long long scale) {
    const long long product = units * scale;
    return product >= 0 ? (product + 0x8000) >> 16 : -((-product + 0x8000) >> 16);
}

int lineHeightAt(const FaceMeasures& measures, int em) {
    return ceilPixels(scaledUnits(measures.ascender - measures.descender, scaleAt(measures, em)));
}

int ascentAt(const FaceMeasures& measures, int em) {
    return ceilPixels(scaledUnits(measures.ascender, scaleAt(measures, em)));
}

// With 1000 units, ascender 900 and descender -300, a cell of 16 tries ems 16, 15, 14 and 13,
// whose lines are 20, 18, 17 and 16 pixels, and takes 13. Em 1 is taken even if its line is too
// tall.
int emForCell(const FaceMeasures& measures, int cellHeight) {
    int em = cellHeight;
    while (em > 1 && lineHeightAt(measures, em) > cellHeight) {
        --em;
    }
    return em;
}

// Rounding the running position keeps errors from adding up: three advances of 96 give steps 1, 2,
// 1 and a line of 4.
int placeAdvances(const std::vector<long long>& advances, std::vector<INT>& steps) {
    steps.clear();
    long long position = 0;
    for (long long advance : advances) {
        const int origin = floorPixels(position);
        position += advance;
        steps.push_back(floorPixels(position) - origin);
    }
    return floorPixels(position);
}

HFONT sizeAsOnLinux(HDC dc, HFONT font, int cellHeight, LinuxSizing& sizing) {
    FaceMeasures measures;
    if (!readFaceMeasures(dc, measures)) {
        return font;
    }
    const int em = emForCell(measures, cellHeight);
    LOGFONTW wanted{};
    GetObjectW(font, sizeof wanted, &wanted);
    // A negative height asks for the em itself.
    wanted.lfHeight = -em;
    wanted.lfWidth = 0;
    HFONT sized = CreateFontIndirectW(&wanted);
    if (sized == nullptr) {
        return font;
    }
    SelectObject(dc, sized);
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics) == 0) {
        SelectObject(dc, font);
        DeleteObject(sized);
        return font;
    }
    // Deleted only now that it is no longer selected and nothing further can fail back to it.
    DeleteObject(font);
    sizing.scale = scaleAt(measures, em);
    sizing.lineHeight = lineHeightAt(measures, em);
    sizing.ascent = ascentAt(measures, em);
    sizing.drawnAscent = metrics.tmAscent;
    if (cellHeight >= UNHINTED_FROM) {
        sizing.advances = readAdvances(dc, measures);
    }
    return sized;
}

int placeLine(HDC dc, const LinuxSizing& sizing, const wchar_t* text, int count,
              std::vector<INT>& steps) {
    std::vector<WORD> glyphs(static_cast<std::size_t>(count));
    const bool unhinted = !sizing.advances.empty() &&
                          GetGlyphIndicesW(dc, text, count, glyphs.data(), 0) != GDI_ERROR;
    std::vector<long long> advances;
    for (int i = 0; i < count; ++i) {
        if (unhinted) {
            // Glyphs beyond the table's entries share the last advance.
            const std::size_t glyph = std::min<std::size_t>(glyphs[i], sizing.advances.size() - 1);
            advances.push_back(scaledUnits(sizing.advances[glyph], sizing.scale));
        } else {
            INT width = 0;
            GetCharWidth32W(dc, text[i], text[i], &width);
            advances.push_back(static_cast<long long>(width) * 64);
        }
    }
    return placeAdvances(advances, steps);
}

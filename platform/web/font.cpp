// The kit's text through the page's canvas fillText in the Kai web font the page loads before
// the game starts (site/text.js): each character drawn white on nothing where the desktop's
// renderer would place it, and every pixel at least half covered taken for a glyph pixel, so
// the text is as unsmoothed as on the desktop. Where the desktop's measures are known (the cell
// heights the game uses, text_metrics.inc), a line is laid out as there (text_layout.h).
#include "platform/font.h"
#include "platform/font_testing.h"
#include "platform/front_end.h"

#include <emscripten.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/web/text_layout.h"
#include "text_metrics.inc"

struct FontFace {
    std::wstring face;
    int cellHeight = 0;
    int size = 0; // the face's em in pixels
    int lineHeight = 0;
    int ascent = 0;
    const CellMetrics* desktop = nullptr; // the desktop's measures, where known
};

// The page's side of the front end (site/*.js).
// The largest em whose line height does not pass `cellHeight`, with that line height and the
// ascent in `metrics`; 0 when the page has no face.
EM_JS(int, pageFitFont, (int cellHeight, int* metrics), {
    const fit = Module.page.text.fit(cellHeight);
    if (!fit)
        return 0;
    HEAP32[metrics >> 2] = fit.lineHeight;
    HEAP32[(metrics >> 2) + 1] = fit.ascent;
    return fit.size;
});
// A character's advance at that em, in whole pixels.
EM_JS(int, pageAdvance, (int character, int size),
      { return Module.page.text.advance(character, size); });
// Draws `count` characters, each at its own x, into a mask of `width` × `height` bytes.
EM_JS(void, pageDrawText,
      (const wchar_t* text, const int* xs, int count, int size, int ascent, int width, int height,
       unsigned char* out),
      {
          Module.page.text.draw(HEAPU32.subarray(text >> 2, (text >> 2) + count),
                                HEAP32.subarray(xs >> 2, (xs >> 2) + count), size, ascent, width,
                                height, HEAPU8.subarray(out, out + width * height));
      });
EM_JS(bool, pageHasGlyph, (int character), { return Module.page.text.hasGlyph(character); });

namespace {

// The web font stands for every face the game names: it is the only one the page has, and
// the game names only "楷体".
constexpr char FAMILY[] = "AR PL UKai CN";

std::deque<FontFace> fonts;
std::vector<std::uint8_t> maskBits;
std::vector<int> positions;
TextMask lastMask;

const CellMetrics* desktopMetrics(int cellHeight) {
    for (const CellMetrics& metrics : CELL_METRICS) {
        if (metrics.cellHeight == cellHeight) {
            return &metrics;
        }
    }
    return nullptr;
}

// Laid out by the browser's own advances, rounded to whole pixels: for a character or a cell
// height the desktop's measures do not hold.
int layOutInBrowser(const FontFace& font, std::wstring_view text, std::vector<int>& origins) {
    origins.clear();
    int width = 0;
    for (wchar_t c : text) {
        origins.push_back(width);
        width += pageAdvance(static_cast<int>(c), font.size);
    }
    return width;
}

} // namespace

// Nothing to look up in the background: the page has loaded the face already.
void fontPrepareInBackground(std::wstring_view, void (*alsoThen)()) {
    if (alsoThen != nullptr) {
        alsoThen();
    }
}

const FontFace* fontForCell(int cellHeight, std::wstring_view face) {
    if (cellHeight <= 0) {
        return nullptr;
    }
    for (const FontFace& known : fonts) {
        if (known.face == face && known.cellHeight == cellHeight) {
            return known.size > 0 ? &known : nullptr;
        }
    }
    FontFace& made = fonts.emplace_back();
    made.face = face;
    made.cellHeight = cellHeight;
    int metrics[2] = {0, 0};
    made.size = pageFitFont(cellHeight, metrics);
    made.lineHeight = metrics[0];
    made.ascent = metrics[1];
    if (made.size > 0) {
        made.desktop = desktopMetrics(cellHeight);
    }
    if (made.desktop != nullptr) {
        made.size = made.desktop->points;
        made.lineHeight = made.desktop->lineHeight;
        made.ascent = made.desktop->ascent;
    }
    return made.size > 0 ? &made : nullptr;
}

const TextMask& fontRender(const FontFace* font, int cellHeight, std::wstring_view text) {
    lastMask = TextMask{};
    if (font == nullptr) {
        lastMask.width = widthWithoutFace(cellHeight, text);
        return lastMask;
    }
    int width = -1;
    if (font->desktop != nullptr) {
        width = layOutLine(METRIC_CHARACTERS, *font->desktop, text, positions);
    }
    if (width < 0) {
        width = layOutInBrowser(*font, text, positions);
    }
    const int height = std::max(font->lineHeight, 1);
    lastMask.width = width;
    if (width <= 0) {
        return lastMask;
    }
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (maskBits.size() < size) {
        maskBits.resize(size);
    }
    pageDrawText(text.data(), positions.data(), static_cast<int>(text.size()), font->size,
                 font->ascent, width, height, maskBits.data());
    lastMask = TextMask{width, height, width, maskBits.data()};
    return lastMask;
}

std::string fontFamily(const FontFace* font) {
    return font != nullptr ? FAMILY : std::string{};
}

int fontLineHeight(const FontFace* font) {
    return font != nullptr ? font->lineHeight : 0;
}

bool fontHasGlyph(const FontFace* font, char32_t character) {
    return font != nullptr && pageHasGlyph(static_cast<int>(character));
}

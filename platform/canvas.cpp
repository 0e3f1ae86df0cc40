/*
 * Draws filled rectangles, text and images into one static pixel array and keeps the bounding
 * rectangle of what changed. The drawing calls clip to the array before they touch a pixel, use
 * the current colours and font, and add the clipped area to the shared damage, which
 * canvasTakeDamage hands over and empties. The state lives in plain variables without a lock, so
 * drawing belongs on one thread.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <array>

#include "platform/font.h"
#include "platform/front_end.h"
#include "platform/helper_thread.h"

namespace {

constexpr Color COLOR_BLACK = 0x000000;
constexpr Color COLOR_WHITE = 0xFFFFFF;
constexpr int DEFAULT_TEXT_HEIGHT = 16;
constexpr std::wstring_view DEFAULT_FACE = L"楷体";

std::array<Color, CANVAS_WIDTH * CANVAS_HEIGHT> picture{};
// The front end's way of making the picture's memory ready; null where there is none.
void (*preparePictureMemory)(void* start, std::size_t length) = nullptr;
CanvasRect damage;

Color lineColor = COLOR_WHITE;
Color fillColor = COLOR_BLACK;
Color textColor = COLOR_WHITE;
Color textBackColor = COLOR_BLACK;
const FontFace* textFont = nullptr;
bool textFontPending = true; // the default face is found only when first needed
int textHeight = DEFAULT_TEXT_HEIGHT;

CanvasRect clipped(CanvasRect rect) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, CANVAS_WIDTH - 1);
    rect.bottom = std::min(rect.bottom, CANVAS_HEIGHT - 1);
    return rect;
}

void addDamage(const CanvasRect& rect) {
    damage = unitedRect(damage, rect);
}

Color* pixelAt(int x, int y) {
    return &picture[static_cast<std::size_t>(y) * CANVAS_WIDTH + x];
}

// Fills an already clipped rectangle.
void paint(const CanvasRect& rect, Color color) {
    if (isEmptyRect(rect)) {
        return;
    }
    for (int y = rect.top; y <= rect.bottom; ++y) {
        std::fill(pixelAt(rect.left, y), pixelAt(rect.right, y) + 1, color);
    }
}

} // namespace

bool isEmptyRect(const CanvasRect& rect) {
    return rect.right < rect.left || rect.bottom < rect.top;
}

CanvasRect unitedRect(const CanvasRect& a, const CanvasRect& b) {
    // An empty rectangle's corners must not enter the union: the default one has left and top 0,
    // and the minimum would pull the result to the canvas's corner.
    if (isEmptyRect(a) || isEmptyRect(b)) {
        return isEmptyRect(a) ? b : a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void canvasPrepare(void (*preparePicture)(void* start, std::size_t length)) {
    // The picture's pages after the face, so as not to hold up the window's opening meanwhile.
    preparePictureMemory = preparePicture;
    // The lambda goes in as a plain function pointer, which cannot capture, so it reads the
    // callback from preparePictureMemory; that must be set before the helper can start.
    fontPrepareInBackground(
        DEFAULT_FACE, preparePicture == nullptr ? nullptr : +[] {
            preparePictureMemory(picture.data(), sizeof picture);
        });
}

void canvasReset() {
    picture.fill(COLOR_BLACK);
    damage = CanvasRect{};
    lineColor = COLOR_WHITE;
    fillColor = COLOR_BLACK;
    textColor = COLOR_WHITE;
    textBackColor = COLOR_BLACK;
    textHeight = DEFAULT_TEXT_HEIGHT;
    textFont = nullptr;
    // A null font is also the answer when no face can be opened, so this flag, not the pointer,
    // tells canvasDrawText to look the default up.
    textFontPending = true;
}

void canvasSetLineColor(Color color) {
    lineColor = color;
}
void canvasSetFillColor(Color color) {
    fillColor = color;
}
void canvasSetTextColor(Color color) {
    textColor = color;
}
void canvasSetTextBackColor(Color color) {
    textBackColor = color;
}

// Only the natural width exists here: a forced glyph width is not offered by the face.
void canvasSetTextStyle(int height, int /*width*/, std::wstring_view face) {
    textHeight = height;
    textFont = fontForCell(height, face);
    textFontPending = false;
}

void canvasFillRect(int left, int top, int right, int bottom) {
    if (right < left) {
        std::swap(left, right);
    }
    if (bottom < top) {
        std::swap(top, bottom);
    }
    CanvasRect whole = clipped({left, top, right, bottom});
    if (isEmptyRect(whole)) {
        return;
    }
    // One pass, each pixel written once: a full-window clear is the game's commonest draw.
    CanvasRect inside = clipped({left + 1, top + 1, right - 1, bottom - 1});
    // The outline is one pixel wide and belongs to the unclipped rectangle: with left at -5,
    // inside.left is -4 clipped to 0, so column 0 gets the fill colour and no false border appears
    // at the canvas's edge.
    for (int y = whole.top; y <= whole.bottom; ++y) {
        Color* row = pixelAt(0, y);
        // Top and bottom edges, and rectangles too thin to have an inside, take the line colour
        // throughout.
        if (isEmptyRect(inside) || y < inside.top || y > inside.bottom) {
            std::fill(row + whole.left, row + whole.right + 1, lineColor);
            continue;
        }
        std::fill(row + whole.left, row + inside.left, lineColor);
        std::fill(row + inside.left, row + inside.right + 1, fillColor);
        std::fill(row + inside.right + 1, row + whole.right + 1, lineColor);
    }
    addDamage(whole);
}

void canvasDrawText(int x, int y, std::wstring_view text) {
    if (textHeight <= 0 || text.empty()) {
        return;
    }
    if (textFontPending) {
        canvasSetTextStyle(DEFAULT_TEXT_HEIGHT, 0, DEFAULT_FACE);
    }
    const TextMask& mask = fontRender(textFont, textHeight, text);
    if (mask.width <= 0) {
        return;
    }
    // The box is always the cell height; a face that cannot reach it exactly sits centred.
    CanvasRect box = clipped({x, y, x + mask.width - 1, y + textHeight - 1});
    paint(box, textBackColor);
    addDamage(box);
    // A 13-row mask in a 16-pixel cell starts (16 - 13) / 2 = 1 row down, leaving 2 below.
    int top = y + (textHeight - mask.height) / 2;
    // Starting at the later of the box's top and the mask's skips rows above the canvas; a mask of
    // height 0 ends the loop at once, so its null rows are not read.
    for (int row = std::max(box.top, top); row <= box.bottom && row - top < mask.height; ++row) {
        const std::uint8_t* bits = mask.rows + static_cast<std::size_t>(row - top) * mask.pitch;
        for (int column = box.left; column <= box.right; ++column) {
            if (bits[column - x] != 0) {
                *pixelAt(column, row) = textColor;
            }
        }
    }
}

void canvasPutImage(int x, int y, const IMAGE* image) {
    // An image with fewer pixels than its size claims is not drawn, as the row copies below would
    // read past its end.
    if (image == nullptr || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() < static_cast<std::size_t>(image->width) * image->height) {
        return;
    }
    CanvasRect area = clipped({x, y, x + image->width - 1, y + image->height - 1});
    if (isEmptyRect(area)) {
        return;
    }
    for (int row = area.top; row <= area.bottom; ++row) {
        // For an image at x = -3 the clipped area starts at 0, so each row is read from its column
        // 3.
        const Color* source = image->pixels.data() +
                              static_cast<std::size_t>(row - y) * image->width + (area.left - x);
        std::copy(source, source + (area.right - area.left + 1), pixelAt(area.left, row));
    }
    addDamage(area);
}

Color canvasPixel(int x, int y) {
    return *pixelAt(x, y);
}

const Color* canvasRow(int y) {
    return pixelAt(0, y);
}

CanvasRect canvasTakeDamage() {
    CanvasRect taken = damage;
    damage = CanvasRect{};
    return taken;
}

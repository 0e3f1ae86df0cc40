// The kit's software framebuffer: the window's whole picture and the drawing state, with the
// kit's exact drawing semantics. It knows nothing of windows, so tests can draw and read pixels.
#pragma once

#include <cstddef>

#include "platform/kit.h"

constexpr int CANVAS_WIDTH = 1400;
constexpr int CANVAS_HEIGHT = 820;

// A pixel rectangle, both corners inclusive; empty when right < left or bottom < top.
struct CanvasRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

bool isEmptyRect(const CanvasRect& rect);
// The smallest rectangle holding both; an empty one adds nothing.
CanvasRect unitedRect(const CanvasRect& a, const CanvasRect& b);

// For a quicker first screen: looks the default face up and then has `preparePicture` make the
// picture's memory ready (where given: a system with nothing to make ready gives none), in the
// background. Drawing works without it and may start at once.
void canvasPrepare(void (*preparePicture)(void* start, std::size_t length));

// Clears the picture to black, the state to its defaults and the damage to none.
void canvasReset();

void canvasSetLineColor(Color color);
void canvasSetFillColor(Color color);
void canvasSetTextColor(Color color);
void canvasSetTextBackColor(Color color);
void canvasSetTextStyle(int height, int width, std::wstring_view face);
void canvasFillRect(int left, int top, int right, int bottom);
void canvasDrawText(int x, int y, std::wstring_view text);
void canvasPutImage(int x, int y, const IMAGE* image);

// Pixel (x, y) of the picture, packed 0x00BBGGRR; (x, y) must lie inside the canvas.
Color canvasPixel(int x, int y);
// The picture's rows, CANVAS_WIDTH pixels each, for presenting.
const Color* canvasRow(int y);

// The union of everything drawn since the last call, clipped to the canvas; then none.
CanvasRect canvasTakeDamage();

// Fills `image` from the carried resource, with loadImageResource's semantics (see kit.h).
void canvasLoadImageResource(IMAGE* image, std::wstring_view type, std::wstring_view name,
                             int width, int height, bool resize);

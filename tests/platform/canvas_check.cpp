/*
 * Paints, draws and counts pixels on the one shared canvas, leaving the colours and text style it
 * set in place.
 */
#include "tests/platform/canvas_check.h"

int countColor(int left, int top, int right, int bottom, Color color) {
    int count = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            count += canvasPixel(x, y) == color ? 1 : 0;
        }
    }
    return count;
}

void paintCanvas(Color color) {
    canvasSetFillColor(color);
    canvasSetLineColor(color);
    canvasFillRect(0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1);
    canvasTakeDamage();
}

CanvasRect drawTextBox(int x, int y, int height, std::wstring_view text) {
    paintCanvas(GREEN);
    canvasSetTextColor(RED);
    canvasSetTextBackColor(MENU_BLUE);
    canvasSetTextStyle(height, 0, KAI);
    canvasDrawText(x, y, text);
    // paintCanvas has already taken its own damage, so what is left is the text's box.
    return canvasTakeDamage();
}

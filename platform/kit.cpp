// The kit draws into the software canvas; the window shows it from the game's own key polls
// and pauses (see window.h).
#include "platform/kit.h"

#include "platform/canvas.h"
#include "platform/window.h"

void openWindow(int width, int height, int flags) {
    windowOpen(width, height, flags);
}

void closeWindow() {
    windowClose();
}

void setLineColor(Color color) {
    canvasSetLineColor(color);
}

void setFillColor(Color color) {
    canvasSetFillColor(color);
}

void setTextColor(Color color) {
    canvasSetTextColor(color);
}

void setTextBackColor(Color color) {
    canvasSetTextBackColor(color);
}

void setTextStyle(int height, int width, std::wstring_view face) {
    canvasSetTextStyle(height, width, face);
}

void fillRect(int left, int top, int right, int bottom) {
    canvasFillRect(left, top, right, bottom);
    windowNoteDrawing();
}

void drawText(int x, int y, std::wstring_view text) {
    canvasDrawText(x, y, text);
    windowNoteDrawing();
}

void loadImageResource(IMAGE* image, std::wstring_view type, std::wstring_view name, int width,
                       int height, bool resize) {
    canvasLoadImageResource(image, type, name, width, height, resize);
}

// Plain copy is the only operation the game asks for.
void putImage(int x, int y, const IMAGE* image, std::uint32_t) {
    canvasPutImage(x, y, image);
    windowNoteDrawing();
}

/*
 * Copies pixels of an X window into a Picture addressed in window coordinates, and checks such
 * pictures for colours. The grab function first fills the whole picture with UNSEEN and then
 * overwrites the part that the screen shows, so a pixel that could not be read answers like one
 * outside the picture. The search for the menu's white rectangle works on a finished picture alone
 * and needs no display.
 */
#include "harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace e2e {

Color Picture::at(int wx, int wy) const {
    // A picture whose x is 100 keeps window column 130 at px 30.
    const int px = wx - x;
    const int py = wy - y;
    if (px < 0 || py < 0 || px >= width || py >= height) {
        return UNSEEN;
    }
    return pixels[static_cast<std::size_t>(py) * width + px];
}

// An area without width or height gives true, as no pixel in it can differ.
bool Picture::all(const Rect& area, Color color) const {
    for (int wy = area.y; wy < area.y + area.height; ++wy) {
        for (int wx = area.x; wx < area.x + area.width; ++wx) {
            if (at(wx, wy) != color) {
                return false;
            }
        }
    }
    return true;
}

Picture grab(Display* display, Window window, std::optional<Rect> area) {
    const Rect where = windowGeometry(display, window);
    const Rect want = area.value_or(Rect{0, 0, where.width, where.height});
    Picture picture{want.x, want.y, want.width, want.height, {}};
    picture.pixels.assign(static_cast<std::size_t>(std::max(0, want.width)) *
                              static_cast<std::size_t>(std::max(0, want.height)),
                          UNSEEN);
    // Only the part of the window on the screen can be read.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // XGetImage fails with BadMatch for a rectangle that leaves the window or the screen, so all
    // three are intersected. With the window at screen x -20 and want.x 0, left is 20.
    const int left = std::max({want.x, 0, -where.x});
    const int top = std::max({want.y, 0, -where.y});
    const int right = std::min({want.x + want.width, where.width, screenWidth - where.x});
    const int bottom = std::min({want.y + want.height, where.height, screenHeight - where.y});
    if (right <= left || bottom <= top) {
        return picture;
    }
    XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (!image) {
        return picture;
    }
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const unsigned long pixel = XGetPixel(image, x - left, y - top);
            // Xvfb at depth 24 is TrueColor 0x00RRGGBB.
            const Color color =
                rgb(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                    static_cast<int>(pixel & 0xFF));
            // Two origins meet here: the image begins at left and top, the picture at want.x and
            // want.y.
            picture.pixels[static_cast<std::size_t>(y - want.y) * want.width + (x - want.x)] =
                color;
        }
    }
    XDestroyImage(image);
    return picture;
}

std::optional<Rect> findDrawingArea(const Picture& output) {
    constexpr int WIDTH = 1400;
    constexpr int HEIGHT = 820;
    // The menu's top and bottom rows are white from edge to edge; the frame around is not.
    for (int y = output.y; y + HEIGHT <= output.y + output.height; ++y) {
        int run = 0;
        for (int x = output.x; x < output.x + output.width; ++x) {
            run = output.at(x, y) == WHITE ? run + 1 : 0;
            const int left = x - WIDTH + 1;
            // A wider white run is passed over, because its pixel after the 1400th is white too. A
            // run ending at x 1449 gives left 50.
            if (run == WIDTH && output.at(x + 1, y) != WHITE &&
                output.all(Rect{left, y + HEIGHT - 1, WIDTH, 1}, WHITE) &&
                output.at(left, y + HEIGHT) != WHITE) {
                return Rect{left, y, WIDTH, HEIGHT};
            }
        }
    }
    return std::nullopt;
}

} // namespace e2e

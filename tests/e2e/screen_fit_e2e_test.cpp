// The window on screens of other sizes: scaled down to fit a small one, pixel for pixel where
// the drawing area fits, scaled up by a whole factor on a dense one with room for it. The
// Windows edition runs it too, under wine, at the densities Windows' display settings offer.
#include "board_view.h"
#include "wine.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

using namespace e2e;

namespace {

constexpr int AREA_WIDTH = 1400;
constexpr int AREA_HEIGHT = 820;

struct Screen {
    const char* name;
    int width;
    int height;
    const char* gdkScale;   // null: unset
    const char* xResources; // the screen's RESOURCE_MANAGER, as desktops set it; null: none
    int dpi;                // under wine: the system's density (LogPixels)
    int windowWidth;        // what the window must come out as
    int windowHeight;
};

const Screen LINUX_SCREENS[] = {
    {"a small laptop screen", 1366, 768, nullptr, nullptr, 0, 1311, 768},
    {"a screen just the drawing area's size", 1400, 820, nullptr, nullptr, 0, 1400, 820},
    {"a dense screen with room for twice the size", 2900, 1700, "2", nullptr, 0, 2800, 1640},
    // Xvfb tells no size in millimetres: the resources are all there is to go by.
    {"a desktop at 200 % that says so by Xft.dpi", 3200, 2000, nullptr,
     "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 0, 2800, 1640},
    {"a desktop at 100 % by Xft.dpi", 3200, 2000, nullptr, "Xft.dpi:\t96\n", 0, 1400, 820},
};

// Windows' density is the system's; the screens have room for wine's frame too.
const Screen WINDOWS_SCREENS[] = {
    {"a roomy screen at 100 %", 3000, 1800, nullptr, nullptr, 96, 1400, 820},
    // Less wine's frame at that density (6 × 34 pixels): 1360 × 734 for the picture.
    {"a 1366 × 768 laptop at 150 %: scaled down to fit", 1366, 768, nullptr, nullptr, 144, 1253,
     734},
    {"a laptop's 1920 × 1080 at 150 %: pixel for pixel, not stretched", 1920, 1080, nullptr,
     nullptr, 144, 1400, 820},
    {"a dense screen at 200 % with room for twice the size", 3000, 1800, nullptr, nullptr, 192,
     2800, 1640},
    {"a 1920 × 1080 screen at 200 %: no room for twice the size", 1920, 1080, nullptr, nullptr, 192,
     1400, 820},
};

int channel(Color color, int shift) {
    return static_cast<int>(color >> shift & 0xFF);
}

// The colour that shown pixel (x, y) must have near the menu's box beside `row`: the white
// ground and the box's blue inside, each by the share of the pixel's drawing-area square it
// covers. The one-pixel ring is white like the ground.
Color expectedNearBox(int x, int y, double scaleX, double scaleY, int row) {
    const double left = x / scaleX, right = (x + 1) / scaleX;
    const double top = y / scaleY, bottom = (y + 1) / scaleY;
    const Rect blue = boxInside(500, row);
    const double across = std::max(0.0, std::min<double>(right, blue.x + blue.width) -
                                            std::max<double>(left, blue.x));
    const double down = std::max(0.0, std::min<double>(bottom, blue.y + blue.height) -
                                          std::max<double>(top, blue.y));
    const double share = across * down / ((right - left) * (bottom - top));
    auto mix = [share](int white, int inside) {
        return static_cast<Color>(std::lround(white + share * (inside - white)));
    };
    return mix(255, channel(MENU_BLUE, 0)) | mix(255, channel(MENU_BLUE, 8)) << 8 |
           mix(255, channel(MENU_BLUE, 16)) << 16;
}

// Every shown pixel around the three places of the box is as `expectedNearBox` says for the
// box beside `row`, within rounding; `wrong` tells the first that is not.
bool boxShownAt(const Session& session, double scaleX, double scaleY, int row, std::string& wrong) {
    const int left = static_cast<int>(490 * scaleX);
    const int right = static_cast<int>(std::ceil(531 * scaleX));
    const int top = static_cast<int>(60 * scaleY);
    const int bottom = static_cast<int>(std::ceil(300 * scaleY));
    const Picture picture = session.grab(Rect{left, top, right - left, bottom - top});
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Color want = expectedNearBox(x, y, scaleX, scaleY, row);
            const Color got = picture.at(x, y);
            for (int shift : {0, 8, 16}) {
                if (std::abs(channel(want, shift) - channel(got, shift)) > 2) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d) is %06X, not %06X", x, y, got, want);
                    wrong = text;
                    return false;
                }
            }
        }
    }
    return true;
}

TEST(ScreenFit, TheWindowFitsTheScreenAndShowsTheMenuWhereItBelongs) {
    // The other tests share the prefix, at the usual density.
    struct UsualDensityAfter {
        ~UsualDensityAfter() {
            if (EDITION.underWine) {
                setWineDensity(96);
            }
        }
    } usualDensityAfter;
    const std::span<const Screen> screens =
        EDITION.underWine ? std::span<const Screen>(WINDOWS_SCREENS) : LINUX_SCREENS;
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        GameOptions options;
        options.ini = "[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n";
        if (EDITION.underWine) {
            ASSERT_TRUE(setWineDensity(screen.dpi));
        } else {
            options.environment["GDK_SCALE"] = screen.gdkScale != nullptr
                                                   ? std::optional<std::string>(screen.gdkScale)
                                                   : std::nullopt;
            options.environment["QT_SCALE_FACTOR"] = std::nullopt;
            options.xResources = screen.xResources != nullptr ? screen.xResources : "";
        }
        Session session(options, screen.width, screen.height);
        ASSERT_NE(session.window, NO_WINDOW);

        const Rect window = windowGeometry(session.x(), session.window);
        EXPECT_EQ(window.width, screen.windowWidth);
        EXPECT_EQ(window.height, screen.windowHeight);
        EXPECT_GE(window.x, 0);
        EXPECT_GE(window.y, 0);
        EXPECT_LE(window.x + window.width, screen.width);
        EXPECT_LE(window.y + window.height, screen.height);
        // The drawing area's proportions, to within a pixel.
        EXPECT_LE(std::abs(window.width * AREA_HEIGHT - window.height * AREA_WIDTH), AREA_WIDTH);

        const double scaleX = static_cast<double>(window.width) / AREA_WIDTH;
        const double scaleY = static_cast<double>(window.height) / AREA_HEIGHT;
        std::string wrong;
        EXPECT_TRUE(waitUntil([&] { return boxShownAt(session, scaleX, scaleY, 1, wrong); }))
            << wrong;
        // Only the changed part is sent again after a key: it must land in the same place.
        session.tap(XK_s);
        EXPECT_TRUE(waitUntil([&] { return boxShownAt(session, scaleX, scaleY, 2, wrong); }))
            << wrong;
        // The corners of the drawing area reach the corners of the window.
        const Picture corners = session.grab();
        EXPECT_EQ(corners.at(window.width - 1, window.height - 1), WHITE);
        EXPECT_EQ(corners.at(window.width - 1, window.height / 2), WHITE);
    }
}

} // namespace

// The canvas shown at other sizes: the size chosen for a screen, the desktop's density, the
// area filter that scales down and the whole-factor scale-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/canvas.h"
#include "platform/scaling.h"
#include "platform/shown_picture.h"

namespace {

constexpr Color WHITE = 0xFFFFFF;
constexpr Color BLACK = 0x000000;
constexpr Color RED = 0x0000FF;
constexpr PictureSize CANVAS{CANVAS_WIDTH, CANVAS_HEIGHT};

TEST(FitPicture, KeepsTheCanvasWhereItFitsAndScalesItToFitWhereNot) {
    const struct {
        int areaWidth, areaHeight, density;
        int width, height;
    } cases[] = {
        {1920, 1080, 1, 1400, 820}, // room to spare
        {1400, 820, 1, 1400, 820},  // just room
        {1366, 768, 1, 1311, 768},  // short: the height sets the scale
        {1399, 820, 1, 1399, 819},  // one pixel short of the width
        {1280, 1024, 1, 1280, 750}, // narrow: the width sets the scale
        {1024, 600, 1, 1024, 600},   {100, 50, 1, 85, 50},
        {3840, 2160, 2, 2800, 1640}, // dense, room for twice
        {3840, 2160, 3, 2800, 1640}, // dense enough for three times, room for two
        {4200, 2460, 3, 4200, 2460}, {3840, 2160, 1, 1400, 820}, // room, but an ordinary density
        {2799, 1640, 2, 1400, 820},                              // dense, not quite room for twice
        {1366, 768, 2, 1311, 768},                               // dense and short: still only down
        {0, 0, 1, 1400, 820},                                    // screen size unknown
        {-5, 700, 2, 1400, 820},
    };
    for (const auto& c : cases) {
        const PictureSize fit = fitPicture(CANVAS, {c.areaWidth, c.areaHeight}, c.density);
        EXPECT_EQ(fit.width, c.width) << c.areaWidth << "x" << c.areaHeight << " @" << c.density;
        EXPECT_EQ(fit.height, c.height) << c.areaWidth << "x" << c.areaHeight << " @" << c.density;
    }
}

// Each side of each limit: room exactly or a pixel short, for the picture and for twice it; the
// rounding of the side that follows; areas at the smallest and of an unknown side.
TEST(FitPicture, EachLimitIsExactOnBothSides) {
    const struct {
        PictureSize picture, area;
        int density;
        PictureSize shown;
    } cases[] = {
        {CANVAS, {1400, 819}, 1, {1398, 819}},   // a row short: 1398.3 columns
        {CANVAS, {2800, 1640}, 2, {2800, 1640}}, // room for twice, exactly
        {CANVAS, {2800, 1639}, 2, {1400, 820}},  // twice, a row short
        {CANVAS, {35, 100}, 1, {35, 21}},        // 20.5 rows: a half rounds up
        {CANVAS, {100, 7}, 1, {12, 7}},          // 11.95 columns
        {CANVAS, {1, 1}, 1, {1, 1}},
        {CANVAS, {1920, 0}, 1, {1400, 820}}, // the height unknown
        // However thin the picture, it is shown at least a pixel thick.
        {{1000, 1}, {10, 10}, 1, {10, 1}},
        {{1, 1000}, {10, 10}, 1, {1, 10}},
    };
    for (const auto& c : cases) {
        const PictureSize fit = fitPicture(c.picture, c.area, c.density);
        SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height << " in "
                                        << c.area.width << "x" << c.area.height);
        EXPECT_EQ(fit.width, c.shown.width);
        EXPECT_EQ(fit.height, c.shown.height);
    }
}

TEST(DesktopScale, ComesFromTheDensityOrTheToolkitsSettings) {
    const struct {
        float dpi;
        const char* gdk;
        const char* qt;
        int scale;
    } cases[] = {
        {96, nullptr, nullptr, 1},  {0, nullptr, nullptr, 1},    {191, nullptr, nullptr, 1},
        {192, nullptr, nullptr, 2}, {300, nullptr, nullptr, 3},  {96, "2", nullptr, 2},
        {96, nullptr, "2.5", 2},    {96, "1", "1.5", 1},         {192, "1", nullptr, 2},
        {96, "", "x2", 1},          {96, "-3", nullptr, 1},      {96, "nan", "inf", 1},
        {96, "1e9", nullptr, 8},    {1e9F, nullptr, nullptr, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktopScale(c.dpi, c.gdk, c.qt), c.scale)
            << c.dpi << " " << (c.gdk ? c.gdk : "-") << " " << (c.qt ? c.qt : "-");
    }
}

class ScalingTest : public testing::Test {
  protected:
    void SetUp() override { canvasReset(); }

    static void paint(Color color, int left, int top, int right, int bottom) {
        canvasSetLineColor(color);
        canvasSetFillColor(color);
        canvasFillRect(left, top, right, bottom);
    }

    // The whole canvas as shown at `size`.
    static std::vector<Color> shownPicture(PictureSize size) {
        setShownSize(size);
        std::vector<Color> pixels(static_cast<std::size_t>(size.width) * size.height);
        for (int y = 0; y < size.height; ++y) {
            shownRow(y, 0, size.width - 1, &pixels[static_cast<std::size_t>(y) * size.width]);
        }
        return pixels;
    }
};

int channel(Color color, int shift) {
    return static_cast<int>(color >> shift & 0xFF);
}

// Whole factors of a finite density only: just short of three times, and three times.
TEST(DesktopScale, CountsOnlyWholeFactorsOfAFiniteDensity) {
    const struct {
        float dpi;
        int scale;
    } cases[] = {{287, 2}, {288, 3}, {INFINITY, 1}, {NAN, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(desktopScale(c.dpi, nullptr, nullptr), c.scale) << c.dpi;
    }
}

TEST_F(ScalingTest, HalvingACheckerboardGivesEvenGrey) {
    for (int y = 0; y < CANVAS_HEIGHT; ++y) {
        for (int x = y % 2; x < CANVAS_WIDTH; x += 2) {
            paint(WHITE, x, y, x, y);
        }
    }
    const std::vector<Color> shown = shownPicture({CANVAS_WIDTH / 2, CANVAS_HEIGHT / 2});
    int notGrey = 0;
    for (Color pixel : shown) {
        notGrey += pixel != 0x808080; // 127.5 rounded up
    }
    EXPECT_EQ(notGrey, 0);
}

// A red block on white shown at the small laptop's size: whole shown pixels inside the block
// are red, those outside white, those on its edges in between; and the red of the whole
// picture is kept, as an area filter must.
TEST_F(ScalingTest, ABlockKeepsItsPlaceItsColourAndItsArea) {
    constexpr int LEFT = 200, TOP = 300, RIGHT = 299, BOTTOM = 349;
    paint(WHITE, 0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1);
    paint(RED, LEFT, TOP, RIGHT, BOTTOM);
    const PictureSize size{1311, 768};
    const std::vector<Color> shown = shownPicture(size);
    const double scaleX = 1311.0 / CANVAS_WIDTH, scaleY = 768.0 / CANVAS_HEIGHT;
    double missingGreen = 0; // white less red, summed over the picture
    int wrong = 0;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const Color pixel = shown[static_cast<std::size_t>(y) * size.width + x];
            missingGreen += 255 - channel(pixel, 8);
            const double left = x / scaleX, right = (x + 1) / scaleX;
            const double top = y / scaleY, bottom = (y + 1) / scaleY;
            const bool inside =
                left >= LEFT && right <= RIGHT + 1 && top >= TOP && bottom <= BOTTOM + 1;
            const bool outside =
                right <= LEFT || left >= RIGHT + 1 || bottom <= TOP || top >= BOTTOM + 1;
            if (inside) {
                wrong += pixel != RED;
            } else if (outside) {
                wrong += pixel != WHITE;
            } else {
                // Red kept whole, green and blue alike and strictly between.
                wrong += channel(pixel, 0) != 255 || channel(pixel, 8) != channel(pixel, 16) ||
                         channel(pixel, 8) == 0 || channel(pixel, 8) == 255;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The block's 100 x 50 canvas pixels of missing green, in shown pixels.
    const double expected = 255.0 * 100 * 50 * scaleX * scaleY;
    EXPECT_NEAR(missingGreen, expected, expected * 0.002);
}

// Only the shown pixels a change reaches are computed again; they must be all that differ.
TEST_F(ScalingTest, TheAreaAChangeReachesHoldsEveryShownPixelItChanges) {
    const struct {
        PictureSize size;
        CanvasRect change;
    } cases[] = {
        {{1311, 768}, {700, 400, 700, 400}},   {{1311, 768}, {0, 0, 0, 0}},
        {{1311, 768}, {1399, 819, 1399, 819}}, {{1311, 768}, {500, 70, 520, 90}},
        {{617, 361}, {13, 29, 13, 30}},        {{2800, 1640}, {700, 400, 701, 400}},
        {{1311, 768}, {-10, -10, 1409, 829}},  {{2800, 1640}, {1395, 815, 1500, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width);
        canvasReset();
        paint(WHITE, 0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1);
        const std::vector<Color> before = shownPicture(c.size);
        paint(BLACK, c.change.left, c.change.top, c.change.right, c.change.bottom);
        const std::vector<Color> after = shownPicture(c.size);
        const CanvasRect reached = shownArea(c.change);
        int outsideChanged = 0, insideChanged = 0;
        for (int y = 0; y < c.size.height; ++y) {
            for (int x = 0; x < c.size.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * c.size.width + x;
                const bool in = x >= reached.left && x <= reached.right && y >= reached.top &&
                                y <= reached.bottom;
                (in ? insideChanged : outsideChanged) += before[at] != after[at];
            }
        }
        EXPECT_EQ(outsideChanged, 0);
        // Not much more than needed either: every reached pixel changed.
        EXPECT_EQ(insideChanged,
                  (reached.right - reached.left + 1) * (reached.bottom - reached.top + 1));
    }
}

// The window asks for the changed part of a row only: any span of a shown row, starting or
// ending inside a canvas pixel or not, is that span of the whole row. The picture has plain
// parts, rows alike across a band and rows that differ, each computed its own way.
TEST_F(ScalingTest, AnySpanOfARowIsThatSpanOfTheWholeRow) {
    paint(WHITE, 0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1);
    for (int x = 100; x < 700; x += 7) {
        paint(static_cast<Color>(x * 0x010305) & 0xFFFFFF, x, 0, x + 2, CANVAS_HEIGHT - 1);
    }
    for (int y = 300; y < 500; ++y) {
        for (int x = 800 + y % 2; x < 1300; x += 2) {
            paint(RED, x, y, x, y);
        }
    }
    for (const PictureSize size : {PictureSize{1311, 768}, PictureSize{617, 361},
                                   PictureSize{2800, 1640}, PictureSize{4200, 2460}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const std::vector<Color> whole = shownPicture(size);
        const int w = size.width;
        const struct {
            int left, right;
        } spans[] = {{0, w - 1},     {1, w - 2},         {2, 4},
                     {w / 3, w / 3}, {w / 2 - 1, w - 1}, {w - 1, w - 1}};
        for (const int y : {0, size.height * 2 / 5, size.height / 2, size.height - 1}) {
            for (const auto& span : spans) {
                std::vector<Color> part(static_cast<std::size_t>(span.right - span.left + 1));
                shownRow(y, span.left, span.right, part.data());
                const auto from = whole.begin() + static_cast<std::ptrdiff_t>(y) * w + span.left;
                EXPECT_TRUE(std::equal(part.begin(), part.end(), from))
                    << "row " << y << " from " << span.left << " to " << span.right;
            }
        }
    }
}

TEST_F(ScalingTest, ScalingUpRepeatsEachPixelWhole) {
    paint(RED, 10, 20, 10, 20);
    const std::vector<Color> shown = shownPicture({3 * CANVAS_WIDTH, 3 * CANVAS_HEIGHT});
    int wrong = 0;
    for (int y = 0; y < 3 * CANVAS_HEIGHT; ++y) {
        for (int x = 0; x < 3 * CANVAS_WIDTH; ++x) {
            const bool inBlock = x >= 30 && x < 33 && y >= 60 && y < 63;
            wrong += shown[static_cast<std::size_t>(y) * 3 * CANVAS_WIDTH + x] !=
                     (inBlock ? RED : BLACK);
        }
    }
    EXPECT_EQ(wrong, 0);
    const CanvasRect reached = shownArea({10, 20, 11, 20});
    EXPECT_EQ(reached.left, 30);
    EXPECT_EQ(reached.right, 35);
    EXPECT_EQ(reached.top, 60);
    EXPECT_EQ(reached.bottom, 62);
}

// What a front end takes from the shared half: the canvas's own rows and damage while it is shown
// at its size, the scaled ones at another, clipped to the picture, and the canvas's own again
// once the window shows it at its size (as after a close).
TEST_F(ScalingTest, TheShownPictureFollowsTheSizeItIsShownAt) {
    paint(RED, 100, 40, 109, 49);
    const struct {
        PictureSize size;
        CanvasRect damage;
        CanvasRect shown;
    } cases[] = {
        {CANVAS, {-5, -5, 2000, 900}, {0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1}},
        {{700, 410}, {0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1}, {0, 0, 699, 409}},
        {{2 * CANVAS_WIDTH, 2 * CANVAS_HEIGHT}, {10, 10, 10, 10}, {20, 20, 21, 21}},
        {CANVAS, {100, 40, 109, 49}, {100, 40, 109, 49}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height);
        showPictureAt(c.size);
        EXPECT_EQ(shownPictureSize().width, c.size.width);
        const CanvasRect shown = shownDamage(c.damage);
        EXPECT_EQ(shown.left, c.shown.left);
        EXPECT_EQ(shown.top, c.shown.top);
        EXPECT_EQ(shown.right, c.shown.right);
        EXPECT_EQ(shown.bottom, c.shown.bottom);
        EXPECT_TRUE(isEmptyRect(shownDamage(CanvasRect{})));
        // A row through the red block, as the shown picture has it.
        const int y = 45 * c.size.height / CANVAS_HEIGHT;
        const Color* row = shownPixels(y, 0, c.size.width - 1);
        const std::vector<Color> whole = shownPicture(c.size);
        if (c.size.width == CANVAS_WIDTH) {
            EXPECT_EQ(row, canvasRow(y));
        } else {
            EXPECT_TRUE(std::equal(row, row + c.size.width,
                                   whole.begin() + static_cast<long>(y) * c.size.width));
        }
    }
}

} // namespace

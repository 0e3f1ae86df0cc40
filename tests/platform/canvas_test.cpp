#include <gtest/gtest.h>

#include "platform/canvas.h"

namespace {

constexpr Color BLACK = 0x000000;
constexpr Color WHITE = 0xFFFFFF;
constexpr Color MENU_BLUE = 0xFF901E; // RGB(30,144,255)
constexpr Color RED = 0x0000FF;

// How many pixels of the rectangle (inclusive corners) have `color`.
int countColor(int left, int top, int right, int bottom, Color color) {
    int count = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            count += canvasPixel(x, y) == color ? 1 : 0;
        }
    }
    return count;
}

int countWholeCanvas(Color color) {
    return countColor(0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1, color);
}

bool sameRect(const CanvasRect& a, const CanvasRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class CanvasTest : public ::testing::Test {
  protected:
    void SetUp() override { canvasReset(); }
};

TEST_F(CanvasTest, ResetLeavesABlackPictureAndNoDamage) {
    canvasSetFillColor(WHITE);
    canvasSetLineColor(WHITE);
    canvasFillRect(0, 0, 1399, 819);
    canvasReset();
    EXPECT_EQ(countWholeCanvas(BLACK), CANVAS_WIDTH * CANVAS_HEIGHT);
    CanvasRect damage = canvasTakeDamage();
    EXPECT_TRUE(damage.right < damage.left);
}

TEST_F(CanvasTest, FullWindowRectCoversExactlyTheCanvas) {
    canvasSetFillColor(WHITE);
    canvasSetLineColor(RED);
    canvasFillRect(0, 0, 1399, 819);
    int ring = 2 * CANVAS_WIDTH + 2 * (CANVAS_HEIGHT - 2);
    EXPECT_EQ(countWholeCanvas(RED), ring);
    EXPECT_EQ(countWholeCanvas(WHITE), CANVAS_WIDTH * CANVAS_HEIGHT - ring);
    EXPECT_EQ(canvasPixel(1399, 819), RED);
    EXPECT_EQ(canvasPixel(1398, 818), WHITE);
    EXPECT_TRUE(sameRect(canvasTakeDamage(), {0, 0, 1399, 819}));
}

TEST_F(CanvasTest, SelectionBoxIsABlueSquareInAWhiteRing) {
    canvasSetFillColor(MENU_BLUE);
    canvasSetLineColor(WHITE);
    canvasFillRect(500, 70, 520, 90);
    EXPECT_EQ(countColor(501, 71, 519, 89, MENU_BLUE), 19 * 19);
    EXPECT_EQ(countColor(500, 70, 520, 90, WHITE), 21 * 21 - 19 * 19);
    EXPECT_EQ(countWholeCanvas(BLACK), CANVAS_WIDTH * CANVAS_HEIGHT - 21 * 21);
    for (int i = 500; i <= 520; ++i) {
        EXPECT_EQ(canvasPixel(i, 70), WHITE);
        EXPECT_EQ(canvasPixel(i, 90), WHITE);
        EXPECT_EQ(canvasPixel(500, i - 430), WHITE);
        EXPECT_EQ(canvasPixel(520, i - 430), WHITE);
    }
}

// Each case: corners as given, and the rectangle of pixels expected to change.
struct RectCase {
    int left, top, right, bottom;
    CanvasRect covered;
};

TEST_F(CanvasTest, RectanglesAreNormalisedAndClipped) {
    const RectCase cases[] = {
        {10, 20, 12, 24, {10, 20, 12, 24}},             // plain
        {12, 24, 10, 20, {10, 20, 12, 24}},             // both corners swapped
        {12, 20, 10, 24, {10, 20, 12, 24}},             // only x swapped
        {-5, -5, 3, 2, {0, 0, 3, 2}},                   // over the top-left corner
        {1395, 815, 1500, 900, {1395, 815, 1399, 819}}, // over the bottom-right corner
        {7, 7, 7, 7, {7, 7, 7, 7}},                     // a single pixel
        {-20, 5, -1, 9, {0, 0, -1, -1}},                // wholly outside
        {1400, 0, 1410, 10, {0, 0, -1, -1}},            // wholly outside
    };
    for (const RectCase& c : cases) {
        canvasReset();
        canvasSetFillColor(WHITE);
        canvasSetLineColor(WHITE);
        canvasFillRect(c.left, c.top, c.right, c.bottom);
        const CanvasRect& e = c.covered;
        int area = e.right < e.left ? 0 : (e.right - e.left + 1) * (e.bottom - e.top + 1);
        SCOPED_TRACE(testing::Message()
                     << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        EXPECT_EQ(countWholeCanvas(WHITE), area);
        if (area > 0) {
            EXPECT_EQ(countColor(e.left, e.top, e.right, e.bottom, WHITE), area);
        }
        EXPECT_TRUE(sameRect(canvasTakeDamage(), area > 0 ? e : CanvasRect{}));
    }
}

TEST_F(CanvasTest, ClippedRingKeepsItsVisibleSides) {
    // The ring's left and top sides lie outside; the visible part starts with the inside.
    canvasSetFillColor(MENU_BLUE);
    canvasSetLineColor(WHITE);
    canvasFillRect(-1, -1, 4, 4);
    EXPECT_EQ(countColor(0, 0, 3, 3, MENU_BLUE), 16);
    EXPECT_EQ(countColor(0, 0, 4, 4, WHITE), 9);
}

TEST_F(CanvasTest, StateStaysUntilSetAgain) {
    canvasSetFillColor(MENU_BLUE);
    canvasSetLineColor(RED);
    canvasFillRect(0, 0, 2, 2);
    canvasSetTextColor(WHITE); // other state does not disturb it
    canvasFillRect(10, 10, 12, 12);
    EXPECT_EQ(canvasPixel(11, 11), MENU_BLUE);
    EXPECT_EQ(canvasPixel(10, 10), RED);
}

TEST_F(CanvasTest, DamageIsTheUnionSinceTheLastCall) {
    canvasSetFillColor(WHITE);
    canvasFillRect(10, 20, 12, 22);
    canvasFillRect(100, 5, 101, 6);
    EXPECT_TRUE(sameRect(canvasTakeDamage(), {10, 5, 101, 22}));
    EXPECT_TRUE(canvasTakeDamage().right < 0);
    canvasFillRect(50, 50, 50, 50);
    EXPECT_TRUE(sameRect(canvasTakeDamage(), {50, 50, 50, 50}));
}

TEST_F(CanvasTest, RowsExposeThePicture) {
    canvasSetFillColor(MENU_BLUE);
    canvasSetLineColor(MENU_BLUE);
    canvasFillRect(3, 4, 3, 4);
    EXPECT_EQ(canvasRow(4)[3], MENU_BLUE);
    EXPECT_EQ(canvasRow(4)[2], BLACK);
    EXPECT_EQ(canvasRow(5) - canvasRow(4), CANVAS_WIDTH);
}

IMAGE patternImage(int width, int height) {
    IMAGE image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.pixels.push_back(static_cast<Color>((y * 40 + x) * 0x010203) & 0xFFFFFF);
        }
    }
    image.pixels[0] = WHITE; // white is copied like any colour
    return image;
}

TEST_F(CanvasTest, PutImageCopiesEveryPixelAndClips) {
    IMAGE image = patternImage(26, 26);
    canvasSetFillColor(RED);
    canvasSetLineColor(RED);
    canvasFillRect(0, 0, 1399, 819);
    canvasTakeDamage();
    struct {
        int x, y;
    } const places[] = {{26, 52}, {-10, -3}, {1390, 810}};
    for (auto place : places) {
        canvasPutImage(place.x, place.y, &image);
        CanvasRect damage = canvasTakeDamage();
        CanvasRect expected{std::max(place.x, 0), std::max(place.y, 0),
                            std::min(place.x + 25, 1399), std::min(place.y + 25, 819)};
        EXPECT_TRUE(sameRect(damage, expected)) << place.x << "," << place.y;
        for (int y = expected.top; y <= expected.bottom; ++y) {
            for (int x = expected.left; x <= expected.right; ++x) {
                ASSERT_EQ(canvasPixel(x, y),
                          image.pixels[static_cast<std::size_t>(y - place.y) * 26 + (x - place.x)])
                    << x << "," << y;
            }
        }
    }
    EXPECT_EQ(canvasPixel(26, 52), WHITE);
    EXPECT_EQ(canvasPixel(25, 52), RED);
    EXPECT_EQ(canvasPixel(52, 52), RED);
}

TEST_F(CanvasTest, EmptyOrBrokenImagesDrawNothing) {
    IMAGE empty;
    IMAGE shortOfPixels{4, 4, std::vector<Color>(15, WHITE)};
    canvasPutImage(0, 0, nullptr);
    canvasPutImage(0, 0, &empty);
    canvasPutImage(0, 0, &shortOfPixels);
    EXPECT_EQ(countWholeCanvas(BLACK), CANVAS_WIDTH * CANVAS_HEIGHT);
    EXPECT_TRUE(canvasTakeDamage().right < 0);
}

} // namespace

/*
 * Checks the canvas by counting pixels and comparing damage rectangles: filled rectangles with
 * their ring, copied images, text in the Kai face, and clipping at the edges of the 1400 × 820
 * picture. The picture and its damage are shared by all the code that draws, so the fixture resets
 * them before each of its tests. A typical test sets colours, draws, counts over the whole canvas
 * so that stray pixels show up too, and takes the damage, which also clears it. Corners are
 * inclusive throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/canvas.h"
#include "platform/font_testing.h"
#include "tests/platform/canvas_check.h"

namespace {

int countWholeCanvas(Color color) {
    return countColor(0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1, color);
}

// Compares corners, so two empty rectangles with different corners are not the same. Where only
// emptiness matters, the tests ask for that instead.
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
    // The canvas is painted over first, so that the reset has both a picture and damage to clear.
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
    // Two full rows of 1400 and two columns of 818, the corners counted once with the rows: 4436
    // pixels.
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
    // From 500 to 520 is 21 pixels. The ring takes one at each end and leaves 501 to 519, so 361
    // pixels are blue and 441 - 361 = 80 are white.
    EXPECT_EQ(countColor(501, 71, 519, 89, MENU_BLUE), 19 * 19);
    EXPECT_EQ(countColor(500, 70, 520, 90, WHITE), 21 * 21 - 19 * 19);
    EXPECT_EQ(countWholeCanvas(BLACK), CANVAS_WIDTH * CANVAS_HEIGHT - 21 * 21);
    for (int i = 500; i <= 520; ++i) {
        EXPECT_EQ(canvasPixel(i, 70), WHITE);
        EXPECT_EQ(canvasPixel(i, 90), WHITE);
        // Subtracting 430 turns the columns 500 to 520 into the rows 70 to 90, so one loop walks
        // all four sides.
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
        // Fill and ring share a colour here, so the count is the covered area whatever part of it
        // is ring.
        canvasSetFillColor(WHITE);
        canvasSetLineColor(WHITE);
        canvasFillRect(c.left, c.top, c.right, c.bottom);
        const CanvasRect& e = c.covered;
        // The corner case 1395, 815 to 1399, 819 covers 5 × 5 = 25 pixels. A right edge below the
        // left one marks a case that draws nothing.
        int area = e.right < e.left ? 0 : (e.right - e.left + 1) * (e.bottom - e.top + 1);
        SCOPED_TRACE(testing::Message()
                     << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        EXPECT_EQ(countWholeCanvas(WHITE), area);
        if (area > 0) {
            // The same number inside the rectangle as on the whole canvas means that each expected
            // pixel changed and none elsewhere did.
            EXPECT_EQ(countColor(e.left, e.top, e.right, e.bottom, WHITE), area);
        }
        // When nothing was drawn the damage must equal the default rectangle corner for corner,
        // not merely be empty.
        EXPECT_TRUE(sameRect(canvasTakeDamage(), area > 0 ? e : CanvasRect{}));
    }
}

TEST_F(CanvasTest, ClippedRingKeepsItsVisibleSides) {
    // The ring's left and top sides lie outside; the visible part starts with the inside.
    canvasSetFillColor(MENU_BLUE);
    canvasSetLineColor(WHITE);
    canvasFillRect(-1, -1, 4, 4);
    // The ring runs from -1 to 4, so the inside 0 to 3 is wholly visible: 16 pixels. Of the ring,
    // column 4 and row 4 remain, five pixels each with one shared, which makes 9. Clipping the
    // rectangle before drawing the ring would put a white edge at 0 instead.
    EXPECT_EQ(countColor(0, 0, 3, 3, MENU_BLUE), 16);
    EXPECT_EQ(countColor(0, 0, 4, 4, WHITE), 9);
}

TEST_F(CanvasTest, StateStaysUntilSetAgain) {
    canvasSetFillColor(MENU_BLUE);
    canvasSetLineColor(RED);
    canvasFillRect(0, 0, 2, 2);
    canvasSetTextColor(WHITE); // other state does not disturb it
    canvasFillRect(10, 10, 12, 12);
    // In a 3 × 3 rectangle this is the one inside pixel; the next line looks at a corner of the
    // ring.
    EXPECT_EQ(canvasPixel(11, 11), MENU_BLUE);
    EXPECT_EQ(canvasPixel(10, 10), RED);
}

TEST_F(CanvasTest, DamageIsTheUnionSinceTheLastCall) {
    canvasSetFillColor(WHITE);
    canvasFillRect(10, 20, 12, 22);
    canvasFillRect(100, 5, 101, 6);
    // The union is a single bounding box, so it also takes in the untouched pixels between the two
    // rectangles.
    EXPECT_TRUE(sameRect(canvasTakeDamage(), {10, 5, 101, 22}));
    // Taking the damage empties it, and the next drawing starts a new box that is not joined to
    // the old one.
    EXPECT_TRUE(canvasTakeDamage().right < 0);
    canvasFillRect(50, 50, 50, 50);
    EXPECT_TRUE(sameRect(canvasTakeDamage(), {50, 50, 50, 50}));
}

// A rectangle is empty once its right edge passes left of its left one, or its bottom above its
// top, either alone; a single pixel is not empty. An empty one adds nothing to a union, on
// either side, wherever its corners lie.
TEST(CanvasRects, EmptinessAndUnionHoldAtEveryEdge) {
    const CanvasRect none{};
    const CanvasRect noWidth{50, 5, 49, 90};  // tall, but no column
    const CanvasRect noHeight{5, 50, 90, 49}; // wide, but no row
    const CanvasRect pixel{7, 7, 7, 7};
    const CanvasRect block{10, 20, 12, 24};
    const CanvasRect far{100, 5, 101, 6};
    const struct {
        CanvasRect rect;
        bool empty;
    } emptiness[] = {
        {none, true}, {noWidth, true}, {noHeight, true}, {pixel, false}, {block, false}};
    for (const auto& c : emptiness) {
        EXPECT_EQ(isEmptyRect(c.rect), c.empty)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
    const struct {
        const char* what;
        CanvasRect a, b, united;
    } unions[] = {
        {"both empty", none, noWidth, none},      {"empty first", noWidth, block, block},
        {"empty second", block, noHeight, block}, {"apart", block, far, {10, 5, 101, 24}},
        {"inside", block, pixel, {7, 7, 12, 24}}, {"the same", pixel, pixel, pixel},
    };
    // Taking smaller and larger corners alone would not do: `block` with `noHeight` would grow to
    // 5, 20, 90, 49, although `noHeight` holds no pixel.
    for (const auto& c : unions) {
        const CanvasRect united = unitedRect(c.a, c.b);
        // No particular corners are required of an empty union.
        if (isEmptyRect(c.united)) {
            EXPECT_TRUE(isEmptyRect(united)) << c.what;
        } else {
            EXPECT_TRUE(sameRect(united, c.united)) << c.what;
        }
    }
}

// The ring is a pixel wide: a rectangle of one or two pixels across (or down) is all ring,
// from three on it has an inside of the fill colour.
TEST_F(CanvasTest, ARectangleTooThinForAnInsideIsAllRing) {
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {2, 6}, {6, 2}, {3, 3}, {3, 6}, {6, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        canvasReset();
        canvasSetFillColor(MENU_BLUE);
        canvasSetLineColor(RED);
        canvasFillRect(100, 200, 100 + size.width - 1, 200 + size.height - 1);
        // Each side is held at 0 before multiplying, or 1 × 1 would give -1 × -1 = 1 inside pixel.
        // A 3 × 6 rectangle has 1 × 4 = 4 inside and 14 in the ring.
        const int inside = std::max(size.width - 2, 0) * std::max(size.height - 2, 0);
        EXPECT_EQ(countWholeCanvas(MENU_BLUE), inside);
        EXPECT_EQ(countWholeCanvas(RED), size.width * size.height - inside);
        EXPECT_EQ(countWholeCanvas(BLACK), CANVAS_WIDTH * CANVAS_HEIGHT - size.width * size.height);
    }
}

TEST_F(CanvasTest, RowsExposeThePicture) {
    canvasSetFillColor(MENU_BLUE);
    canvasSetLineColor(MENU_BLUE);
    canvasFillRect(3, 4, 3, 4);
    EXPECT_EQ(canvasRow(4)[3], MENU_BLUE);
    EXPECT_EQ(canvasRow(4)[2], BLACK);
    // The difference is in pixels, not bytes: one row follows the other without padding.
    EXPECT_EQ(canvasRow(5) - canvasRow(4), CANVAS_WIDTH);
}

// Builds an image whose computed colours all differ as long as it is at most 40 wide, so a shifted
// or transposed copy is noticed. The multiplier is odd, so cutting the product to 24 bits does not
// make two small indices collide. Both sides must be at least 1, because the first pixel is
// overwritten.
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
    // Drops the background's damage, or the first image's damage would be the whole canvas.
    canvasTakeDamage();
    // One place wholly inside, one over the top left corner, one over the bottom right.
    struct {
        int x, y;
    } const places[] = {{26, 52}, {-10, -3}, {1390, 810}};
    for (auto place : places) {
        canvasPutImage(place.x, place.y, &image);
        CanvasRect damage = canvasTakeDamage();
        // The image is 26 wide, so its last column lies 25 further on: at x = -10 columns 0 to 15
        // are visible, at 1390 columns 1390 to 1399.
        CanvasRect expected{std::max(place.x, 0), std::max(place.y, 0),
                            std::min(place.x + 25, 1399), std::min(place.y + 25, 819)};
        EXPECT_TRUE(sameRect(damage, expected)) << place.x << "," << place.y;
        for (int y = expected.top; y <= expected.bottom; ++y) {
            for (int x = expected.left; x <= expected.right; ++x) {
                // Clipping has to skip source pixels, not move the image: placed at -10, -3,
                // canvas pixel 0, 0 shows image pixel 10, 3, which is index 3 * 26 + 10 = 88. The
                // assertion ends the test at the first mismatch instead of reporting hundreds.
                ASSERT_EQ(canvasPixel(x, y),
                          image.pixels[static_cast<std::size_t>(y - place.y) * 26 + (x - place.x)])
                    << x << "," << y;
            }
        }
    }
    // The first image covers columns 26 to 51. Its first pixel is white, and the columns on either
    // side of it keep the background.
    EXPECT_EQ(canvasPixel(26, 52), WHITE);
    EXPECT_EQ(canvasPixel(25, 52), RED);
    EXPECT_EQ(canvasPixel(52, 52), RED);
}

TEST_F(CanvasTest, EmptyOrBrokenImagesDrawNothing) {
    IMAGE empty;
    // A 4 × 4 image needs 16 pixels and has 15. It must be refused as a whole, not drawn as far as
    // it goes.
    IMAGE shortOfPixels{4, 4, std::vector<Color>(15, WHITE)};
    canvasPutImage(0, 0, nullptr);
    canvasPutImage(0, 0, &empty);
    canvasPutImage(0, 0, &shortOfPixels);
    EXPECT_EQ(countWholeCanvas(BLACK), CANVAS_WIDTH * CANVAS_HEIGHT);
    EXPECT_TRUE(canvasTakeDamage().right < 0);
}

// Text.

// The bounding box of the red glyph pixels within `box`.
CanvasRect inkBox(const CanvasRect& box) {
    // Starts inside out, one past each opposite edge, so that the first red pixel sets all four
    // sides. Without any ink it stays that way, with right less than left.
    CanvasRect ink{box.right + 1, box.bottom + 1, box.left - 1, box.top - 1};
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            if (canvasPixel(x, y) == RED) {
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                       std::max(ink.bottom, y)};
            }
        }
    }
    return ink;
}

TEST(FontTest, EachHeightKeepsItsOwnOpenFont) {
    const FontFace* small = fontForCell(13, KAI);
    const int smallLine = fontLineHeight(small);
    const FontFace* large = fontForCell(26, KAI);
    EXPECT_NE(small, large);
    // The same pointer must come back after another height was asked for, so a caller may keep
    // using a face while others are opened.
    EXPECT_EQ(fontForCell(13, KAI), small);
    EXPECT_EQ(fontForCell(26, KAI), large);
    EXPECT_GE(smallLine, 12);
    EXPECT_LT(smallLine, fontLineHeight(large));
    EXPECT_EQ(fontLineHeight(small), smallLine); // opening the other height left it as it was
}

TEST_F(CanvasTest, TextBoxIsTheCellHighAndOnlyTwoColoured) {
    const std::wstring_view text = L"基础八关 E，！×";
    for (int height : {13, 26, 30, 60}) {
        SCOPED_TRACE(height);
        CanvasRect box = drawTextBox(50, 100, height, text);
        EXPECT_EQ(box.left, 50);
        EXPECT_EQ(box.top, 100);
        EXPECT_EQ(box.bottom, 100 + height - 1);
        EXPECT_GT(box.right - box.left + 1, 6 * height); // six wide characters and more
        int area = (box.right - box.left + 1) * height;
        int red = countColor(box.left, box.top, box.right, box.bottom, RED);
        int blue = countColor(box.left, box.top, box.right, box.bottom, MENU_BLUE);
        // Each pixel of the box is either text or background colour. A blended edge pixel would be
        // a third colour and leave the sum short of the area.
        EXPECT_EQ(red + blue, area) << "a smoothed pixel";
        EXPECT_GT(red, area / 50);
        // The rest of the canvas is still green, so no glyph reached outside the box that was
        // returned.
        EXPECT_EQ(countWholeCanvas(GREEN), CANVAS_WIDTH * CANVAS_HEIGHT - area);
    }
}

TEST_F(CanvasTest, TextBoxIsTheAdvanceBlanksIncluded) {
    CanvasRect bare = drawTextBox(0, 0, 30, L"E");
    CanvasRect padded = drawTextBox(0, 0, 30, L" E ");
    CanvasRect doubled = drawTextBox(0, 0, 30, L"基础基础");
    CanvasRect single = drawTextBox(0, 0, 30, L"基础");
    EXPECT_GT(padded.right, bare.right + 4);
    // The box starts at 0, so right + 1 is its width. Twice the text must be exactly twice as
    // wide, with no rounding between characters.
    EXPECT_EQ(doubled.right + 1, 2 * (single.right + 1));
    EXPECT_TRUE(drawTextBox(0, 0, 30, L"").right < 0);
}

// Each glyph the texts need, checked by the shape of its ink within the cell, which the
// hollow box of a missing glyph does not have.
TEST_F(CanvasTest, PunctuationAndChineseGlyphsComeOutRight) {
    // The smallest and the largest height of the box test, since thin strokes are the likeliest to
    // suffer at 13.
    for (int height : {13, 60}) {
        const FontFace* font = fontForCell(height, KAI);
        for (char32_t c : {U'，', U'！', U'×', U'基', U'关', U'随', U'E'}) {
            EXPECT_TRUE(fontHasGlyph(font, c)) << static_cast<unsigned>(c);
        }
        SCOPED_TRACE(height);
        CanvasRect comma = inkBox(drawTextBox(0, 0, height, L"，"));
        // The box starts at row 0, so ink rows are rows of the cell. At height 60 the comma is at
        // most 20 rows high and must reach below row 20.
        EXPECT_LE(comma.bottom - comma.top + 1, height / 3);
        EXPECT_GT(comma.bottom, height / 3);

        CanvasRect bang = inkBox(drawTextBox(0, 0, height, L"！"));
        // Tall and narrow: at height 13 at least 6 rows and at most 3 columns, at 60 at least 30
        // and at most 15.
        EXPECT_GE(bang.bottom - bang.top + 1, height / 2);
        EXPECT_LE(bang.right - bang.left + 1, std::max(2, height / 4));

        CanvasRect times = inkBox(drawTextBox(0, 0, height, L"×"));
        int wide = times.right - times.left + 1;
        int high = times.bottom - times.top + 1;
        EXPECT_GE(wide, 3);
        // Neither side may be more than twice the other, which a dash or a bar would fail. The red
        // pixel in the middle rules out a hollow box.
        EXPECT_LE(wide, 2 * high);
        EXPECT_LE(high, 2 * wide);
        EXPECT_EQ(canvasPixel((times.left + times.right) / 2, (times.top + times.bottom) / 2), RED)
            << "the strokes cross in the middle";

        CanvasRect ji = inkBox(drawTextBox(0, 0, height, L"基"));
        EXPECT_GT(ji.right - ji.left + 1, height / 2);
        EXPECT_GT(ji.bottom - ji.top + 1, height / 2);
    }
}

TEST_F(CanvasTest, TextIsClippedToTheCanvas) {
    CanvasRect box = drawTextBox(1380, 800, 30, L"基础八关");
    // Of the 30 rows and the longer line, 20 rows and 20 columns fit before the edges, so 400
    // pixels lose the green. The returned box is the clipped one.
    EXPECT_TRUE(sameRect(box, {1380, 800, 1399, 819}));
    EXPECT_EQ(countWholeCanvas(GREEN), CANVAS_WIDTH * CANVAS_HEIGHT - 20 * 20);

    box = drawTextBox(-1000, -10, 30, L"基础八关");
    // Text that ends before the left edge returns an empty box.
    EXPECT_TRUE(box.right < 0);
    box = drawTextBox(-20, -10, 30, L"基础八关");
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    // The cell covers rows -10 to 19, so 20 of its 30 rows remain.
    EXPECT_EQ(box.bottom, 19);
}

} // namespace

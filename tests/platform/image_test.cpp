/*
 * Exercises BMP decoding, area-averaging stretch and image loading, using bitmaps built in memory.
 * makeBmp writes a complete valid file, which the tests pass on whole, patched at fixed header
 * offsets or cut short. The decoder is tested first, then the stretch on its own, then the loader
 * that has to settle an image's size and fill it. The last test reads a picture carried as a
 * resource and compares its full size with its half size.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/canvas.h"
#include "platform/image.h"

namespace {

constexpr Color BLACK = 0x000000;
constexpr Color WHITE = 0xFFFFFF;

using Bytes = std::vector<std::byte>;

// Appends the lowest size bytes of value, low byte first, as BMP fields are stored: put(out, 54,
// 4) adds 36 00 00 00 in hex. size must not exceed 4, or the shift would pass the width of value.
void put(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
    }
}

// A 24-bit uncompressed BMP of `pixels` (row-major, top row first), stored bottom-up unless
// `topDown`.
Bytes makeBmp(int width, int height, const std::vector<Color>& pixels, bool topDown = false) {
    // BMP rows are padded to a multiple of 4 bytes. Three pixels take 9 bytes, and (9 + 3) / 4 * 4
    // gives 12; four pixels take 12 and stay at 12.
    int stride = (width * 3 + 3) / 4 * 4;
    Bytes out;
    out.push_back(std::byte{'B'});
    out.push_back(std::byte{'M'});
    // The headers take 14 + 40 = 54 bytes, so a 3 x 2 picture makes a file of 54 + 12 * 2 = 78.
    // The malformed cases patch fields by absolute offset, so the order and sizes of these writes
    // must not change.
    put(out, 54 + stride * height, 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, static_cast<std::uint32_t>(width), 4);
    // A negative height marks rows stored top first. The cast keeps its two's complement bits, so
    // -2 is written as FE FF FF FF.
    put(out, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    put(out, 1, 2);
    put(out, 24, 2);
    put(out, 0, 4); // BI_RGB
    put(out, static_cast<std::uint32_t>(stride * height), 4);
    put(out, 2835, 4);
    put(out, 2835, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    for (int row = 0; row < height; ++row) {
        // Stored row 0 is the bottom row of the picture in the usual order: with height 2, row 0
        // takes y = 1 and row 1 takes y = 0.
        int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            Color c = pixels[static_cast<std::size_t>(y * width + x)];
            // Color holds red in its low byte while the file wants blue first, so the bytes go out
            // from high to low: 0x123456 is stored as 12 34 56.
            out.push_back(static_cast<std::byte>((c >> 16) & 0xFF)); // blue
            out.push_back(static_cast<std::byte>((c >> 8) & 0xFF));  // green
            out.push_back(static_cast<std::byte>(c & 0xFF));         // red
        }
        // Fills the row up to the stride with zeros: 3 bytes for width 3, none when the width is a
        // multiple of 4.
        out.resize(out.size() + static_cast<std::size_t>(stride - width * 3), std::byte{0});
    }
    return out;
}

// Three columns, so each row carries three bytes of padding; every pixel distinct.
const std::vector<Color> SMALL = {0x0000FF, 0x00FF00, 0xFF0000, WHITE, 0x123456, 0xABCDEF};

// The same pixels stored in either row order must decode to the same top-first list, with no
// padding bytes mixed into the colours.
TEST(BmpTest, DecodesBothRowOrdersWithPadding) {
    for (bool topDown : {false, true}) {
        IMAGE picture;
        ASSERT_TRUE(decodeBmp(makeBmp(3, 2, SMALL, topDown), picture)) << topDown;
        EXPECT_EQ(picture.width, 3);
        EXPECT_EQ(picture.height, 2);
        EXPECT_EQ(picture.pixels, SMALL) << topDown;
    }
}

// Overwrites four bytes in place, low byte first, without growing the buffer, so at + 3 must lie
// within it.
void setU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
}

void setU16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::byte>(value & 0xFF);
    bytes[at + 1] = static_cast<std::byte>((value >> 8) & 0xFF);
}

TEST(BmpTest, RejectsMalformedPicturesSafely) {
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
    };
    // Offsets follow makeBmp's layout: 10 start of the pixels, 14 header length, 18 width, 22
    // height, 26 planes, 28 bits a pixel, 30 compression. Each entry spoils one field. With height
    // 3, for example, the rows need 36 bytes and the file holds 24.
    const Damage damages[] = {
        {"wrong magic", [](Bytes& b) { b[0] = std::byte{'P'}; }},
        {"8 bits a pixel", [](Bytes& b) { setU16(b, 28, 8); }},
        {"32 bits a pixel", [](Bytes& b) { setU16(b, 28, 32); }},
        {"run-length compressed", [](Bytes& b) { setU32(b, 30, 1); }},
        {"two planes", [](Bytes& b) { setU16(b, 26, 2); }},
        {"zero width", [](Bytes& b) { setU32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { setU32(b, 18, static_cast<std::uint32_t>(-3)); }},
        {"zero height", [](Bytes& b) { setU32(b, 22, 0); }},
        {"most negative height", [](Bytes& b) { setU32(b, 22, 0x80000000u); }},
        {"rows beyond the data", [](Bytes& b) { setU32(b, 22, 3); }},
        {"huge width", [](Bytes& b) { setU32(b, 18, 0x7FFFFFFF); }},
        {"huge top-down height",
         [](Bytes& b) { setU32(b, 22, static_cast<std::uint32_t>(-100000)); }},
        {"pixels past the end", [](Bytes& b) { setU32(b, 10, 0xFFFFFFF0u); }},
        {"pixels inside the header", [](Bytes& b) { setU32(b, 10, 20); }},
        {"header too short", [](Bytes& b) { setU32(b, 14, 12); }},
        {"header a byte short", [](Bytes& b) { setU32(b, 14, 39); }},
        {"pixels a byte into the header", [](Bytes& b) { setU32(b, 10, 53); }},
        {"header past the end", [](Bytes& b) { setU32(b, 14, 0xFFFFFFFFu); }},
    };
    const Bytes good = makeBmp(3, 2, SMALL);
    for (const Damage& damage : damages) {
        // A fresh copy for each case, so that one damage never hides behind another.
        Bytes bytes = good;
        damage.apply(bytes);
        // Starts from a recognisable 7 x 7 picture, so that a refused decode which still touched
        // the width would show.
        IMAGE picture{7, 7, std::vector<Color>(49, WHITE)};
        EXPECT_FALSE(decodeBmp(bytes, picture)) << damage.what;
        EXPECT_EQ(picture.width, 7) << damage.what;
    }
    // Every cut short of the whole file.
    for (std::size_t length = 0; length < good.size(); ++length) {
        // Lengths run from 0 to 77. The last three lack nothing but padding of the final stored
        // row, and must be refused too.
        IMAGE picture;
        EXPECT_FALSE(decodeBmp(std::span(good).first(length), picture)) << length;
    }
}

// Sides up to 32768 pixels are read, one more is refused, however much data there is.
TEST(BmpTest, SidesUpToTheLimitAreReadAndOneMoreIsNot) {
    const struct {
        int width, height;
        bool topDown, read;
    } cases[] = {
        {32768, 1, false, true},  {32769, 1, false, false}, {1, 32768, false, true},
        {1, 32769, false, false}, {1, 32768, true, true},   {1, 32769, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << (c.topDown ? " top-down" : ""));
        // The width is widened before the multiplication, so the product is computed as size_t.
        // The file made from these pixels is complete, which leaves the side length as the only
        // ground for refusal.
        std::vector<Color> pixels(static_cast<std::size_t>(c.width) * c.height, 0x123456);
        // One different pixel at the very end shows that the decoder reached the last column or
        // row.
        pixels.back() = WHITE;
        IMAGE picture;
        ASSERT_EQ(decodeBmp(makeBmp(c.width, c.height, pixels, c.topDown), picture), c.read);
        if (c.read) {
            EXPECT_EQ(picture.width, c.width);
            EXPECT_EQ(picture.height, c.height);
            EXPECT_EQ(picture.pixels, pixels);
        }
    }
}

TEST(StretchTest, AveragesTheAreaEachPixelCovers) {
    // A 4 x 4 picture of 2 x 2 blocks, a pattern of stripes, and their expected stretches.
    const std::vector<Color> blocks = {
        0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, //
        0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, //
        0xFF0000, 0xFF0000, WHITE,    WHITE,    //
        0xFF0000, 0xFF0000, WHITE,    WHITE,
    };
    const std::vector<Color> stripes = {BLACK, WHITE, BLACK, WHITE, //
                                        BLACK, WHITE, BLACK, WHITE};
    struct Case {
        const char* what;
        IMAGE picture;
        int width, height;
        std::vector<Color> expected;
    };
    // Expected values are area averages. In "three into two" each target pixel covers 1.5 columns:
    // the first has black plus half a red one, 127.5 / 1.5 = 85 = 0x55, and the second gets 255 /
    // 1.5 = 170 = 0xAA in green and blue. Half black and half white is 127.5, which rounds up to
    // 0x80. "doubled" widens only, as its height stays 2.
    const Case cases[] = {
        {"halved blocks", {4, 4, blocks}, 2, 2, {0x0000FF, 0x00FF00, 0xFF0000, WHITE}},
        {"same size", {4, 4, blocks}, 4, 4, blocks},
        {"doubled",
         {2, 2, {BLACK, WHITE, WHITE, BLACK}},
         4,
         2,
         {BLACK, BLACK, WHITE, WHITE, WHITE, WHITE, BLACK, BLACK}},
        {"stripes halved to grey", {4, 2, stripes}, 2, 1, {0x808080, 0x808080}},
        {"three into two", {3, 1, {BLACK, 0x0000FF, WHITE}}, 2, 1, {0x000055, 0xAAAAFF}},
        {"two into three", {2, 1, {BLACK, WHITE}}, 3, 1, {BLACK, 0x808080, WHITE}}, // a straddler
    };
    for (const Case& c : cases) {
        // The target's size is set beforehand, since stretchImage takes its dimensions from the
        // image it fills.
        IMAGE image{c.width, c.height,
                    std::vector<Color>(static_cast<std::size_t>(c.width * c.height), 0)};
        stretchImage(c.picture, image);
        EXPECT_EQ(image.pixels, c.expected) << c.what;
    }
}

TEST(LoadImageTest, SizeFollowsTheRequestTheImageAndResize) {
    // From the picture (3 x 2): the size an image ends with.
    struct Case {
        int startWidth, startHeight, width, height;
        bool resize;
        int endWidth, endHeight;
    };
    // An image counts as empty when either side is 0. Without resize, a non-empty image ignores
    // the size asked. Each side is settled separately: asking for -1 x 4 gives the picture's width
    // 3 and the asked height 4.
    const Case cases[] = {
        {0, 0, 0, 0, false, 3, 2}, // empty, natural size
        {0, 0, 6, 4, false, 6, 4}, // empty, asked size
        {0, 0, 6, 0, false, 6, 2}, // one side asked, the other the picture's
        {5, 5, 6, 4, false, 5, 5}, // not empty, no resize: keeps its size
        {5, 5, 6, 4, true, 6, 4},  // resize to the asked size
        {5, 5, 0, 0, true, 3, 2},  // resize to the picture's own
        {6, 4, 6, 4, true, 6, 4},  // resize to the size it has
        {5, 0, 6, 4, false, 6, 4}, // no rows: empty, so the asked size
        {0, 5, 0, 0, false, 3, 2}, // no columns: empty, so the picture's
        // A side asked below 1 counts as not asked.
        {0, 0, -6, -4, false, 3, 2},
        {5, 5, -1, 4, true, 3, 4},
    };
    const Bytes bmp = makeBmp(3, 2, SMALL);
    for (const Case& c : cases) {
        IMAGE image{
            c.startWidth, c.startHeight,
            std::vector<Color>(static_cast<std::size_t>(c.startWidth * c.startHeight), WHITE)};
        loadImageFrom(&image, bmp, c.width, c.height, c.resize);
        EXPECT_EQ(image.width, c.endWidth);
        EXPECT_EQ(image.height, c.endHeight);
        // Stops the test on a wrong count before front() and back() are used. Those corners can be
        // compared exactly because no end size here is smaller than 3 x 2, so a corner pixel never
        // blends two source pixels.
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.endWidth * c.endHeight));
        // The picture fills the image whatever its size: corners come from its corners.
        EXPECT_EQ(image.pixels.front(), SMALL.front());
        EXPECT_EQ(image.pixels.back(), SMALL.back());
    }
}

TEST(LoadImageTest, MissingOrBrokenPictureLeavesAClearedImage) {
    Bytes broken = makeBmp(3, 2, SMALL);
    // Drops a single padding byte, which leaves every colour present but is enough for the decoder
    // to refuse the file.
    broken.pop_back();
    for (const Bytes& bytes : {Bytes{}, broken}) {
        IMAGE asked;
        loadImageFrom(&asked, bytes, 5, 4, false);
        EXPECT_EQ(asked.width, 5);
        EXPECT_EQ(asked.height, 4);
        EXPECT_EQ(asked.pixels, std::vector<Color>(20, BLACK));

        // With no size asked and no picture to take one from, the image stays empty.
        IMAGE unknown;
        loadImageFrom(&unknown, bytes, 0, 0, false);
        EXPECT_EQ(unknown.width, 0);
        EXPECT_TRUE(unknown.pixels.empty());

        // Resize has no size to go by here, so the image keeps its 2 x 2 but its old white pixels
        // must still be blackened.
        IMAGE kept{2, 2, std::vector<Color>(4, WHITE)};
        loadImageFrom(&kept, bytes, 0, 0, true);
        EXPECT_EQ(kept.width, 2);
        EXPECT_EQ(kept.pixels, std::vector<Color>(4, BLACK));
    }
    // A null image must simply be tolerated; there is nothing to compare afterwards.
    loadImageFrom(nullptr, makeBmp(3, 2, SMALL), 0, 0, false);
    IMAGE missing;
    canvasLoadImageResource(&missing, L"IMAGE", L"NO SUCH PICTURE", 13, 13, false);
    EXPECT_EQ(missing.pixels, std::vector<Color>(169, BLACK));
}

bool isWhite(Color c) {
    return c == WHITE;
}

TEST(LoadImageTest, CarriedFigureLoadsWholeAndHalves) {
    IMAGE figure;
    canvasLoadImageResource(&figure, L"IMAGE", L"MARIO", 0, 0, false);
    ASSERT_EQ(figure.width, 26);
    ASSERT_EQ(figure.height, 26);
    EXPECT_TRUE(isWhite(figure.pixels.front()) && isWhite(figure.pixels.back()));
    auto inked = std::count_if(figure.pixels.begin(), figure.pixels.end(),
                               [](Color c) { return !isWhite(c); });
    EXPECT_GT(inked, 26 * 26 / 4);

    // Begins as a 26 x 26 copy, so the next load has to pass resize as true to bring it down to 13
    // x 13.
    IMAGE small = figure;
    canvasLoadImageResource(&small, L"IMAGE", L"MARIO", 13, 13, true);
    ASSERT_EQ(small.width, 13);
    ASSERT_EQ(small.height, 13);
    // The figure is drawn in 2 x 2 blocks: halving keeps every block's colour as it was.
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            // Points at the upper left pixel of the block; 26 further on is the pixel below it.
            // For x = y = 12 the index is 648, and top[27] is 675, the last of 676. Blocks of
            // mixed colour are skipped, as they average to something new.
            const Color* top = &figure.pixels[static_cast<std::size_t>(2 * y * 26 + 2 * x)];
            if (top[0] == top[1] && top[0] == top[26] && top[0] == top[27]) {
                EXPECT_EQ(small.pixels[static_cast<std::size_t>(y * 13 + x)], top[0])
                    << x << "," << y;
            }
        }
    }
    auto smallInked = std::count_if(small.pixels.begin(), small.pixels.end(),
                                    [](Color c) { return !isWhite(c); });
    // One small pixel stands for four large ones. A block only partly inked may still count as a
    // whole, hence the tolerance of a tenth.
    EXPECT_NEAR(static_cast<double>(smallInked) * 4, static_cast<double>(inked), inked * 0.1);

    // Back at the picture's own size nothing is averaged, so the result must equal the first load
    // exactly, whatever the 13 x 13 image held.
    canvasLoadImageResource(&small, L"IMAGE", L"MARIO", 26, 26, true);
    EXPECT_EQ(small.pixels, figure.pixels);
}

} // namespace

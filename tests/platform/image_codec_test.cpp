// The picture files' codec: PNG written and read back in both its forms, damaged files refused,
// and the BMP half's pixels as the tools and tests see them (the program's view of it, without
// alpha, is image_test's).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/image_codec.h"

namespace {

using Pixels = std::vector<std::uint32_t>;

std::span<const std::byte> bytesOf(const std::string& file) {
    return std::as_bytes(std::span(file.data(), file.size()));
}

std::uint32_t bigEndian(const std::string& data, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(data[at + i]);
    }
    return value;
}

struct Chunk {
    std::string type;
    std::string data;
};

// A file's chunks, its signature and checks left aside.
std::vector<Chunk> chunksOf(const std::string& file) {
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = bigEndian(file, at);
        chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

// The file of `chunks`, each with its right check, so that only the change made shows.
std::string fileOf(const std::vector<Chunk>& chunks) {
    std::string file = "\x89PNG\r\n\x1a\n";
    for (const Chunk& chunk : chunks) {
        const std::string body = chunk.type + chunk.data;
        appendBigEndian(file, static_cast<std::uint32_t>(chunk.data.size()));
        file += body;
        appendBigEndian(
            file, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                   static_cast<uInt>(body.size()))));
    }
    return file;
}

std::string header(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                   int interlace) {
    std::string data;
    appendBigEndian(data, width);
    appendBigEndian(data, height);
    data += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0,
             static_cast<char>(interlace)};
    return data;
}

Chunk& chunk(std::vector<Chunk>& chunks, const std::string& type) {
    for (Chunk& c : chunks) {
        if (c.type == type) {
            return c;
        }
    }
    ADD_FAILURE() << "no " << type;
    return chunks.front();
}

std::string inflated(const std::string& packed, std::size_t size) {
    std::string raw(size, '\0');
    uLongf rawSize = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    raw.resize(rawSize);
    return raw;
}

std::string deflated(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                       reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())),
              Z_OK);
    packed.resize(size);
    return packed;
}

// A picture of `width` x `height` whose pixel (x, y) is `pixel(x, y)`.
Pixels drawn(int width, int height, const std::function<std::uint32_t(int, int)>& pixel) {
    Pixels pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(pixel(x, y));
        }
    }
    return pixels;
}

std::uint32_t rgb(int red, int green, int blue) {
    return static_cast<std::uint32_t>(red & 0xFF) | static_cast<std::uint32_t>(green & 0xFF) << 8 |
           static_cast<std::uint32_t>(blue & 0xFF) << 16;
}

constexpr int INDEXED = 3;
constexpr int RGB = 2;
constexpr int RGBA = 6;

struct RoundTrip {
    const char* what;
    int width;
    int height;
    Pixels pixels;
    PngForm form;
    int colourType; // the file's: how the form lays the picture out
};

const std::vector<RoundTrip>& roundTrips() {
    static const std::vector<RoundTrip> cases = {
        {"one pixel", 1, 1, {rgb(0x12, 0x34, 0x56)}, PngForm::COMPACT, INDEXED},
        {"two colours, their alpha ignored", 3, 2,
         drawn(3, 2, [](int x, int y) { return (x + y) % 2 ? 0x7F000000 | rgb(255, 0, 0) : 0; }),
         PngForm::COMPACT, INDEXED},
        {"256 colours, as many as a palette holds", 16, 16,
         drawn(16, 16, [](int x, int y) { return rgb(x * 16, y * 16, x ^ y); }), PngForm::COMPACT,
         INDEXED},
        {"257 colours", 257, 1, drawn(257, 1, [](int x, int) { return rgb(x, x / 2, 7); }),
         PngForm::COMPACT, RGB},
        {"smooth across", 64, 8,
         drawn(64, 8, [](int x, int y) { return rgb(x * 4, x * 3 + y, 9); }), PngForm::COMPACT,
         RGB},
        {"smooth down", 8, 64,
         drawn(8, 64, [](int x, int y) { return rgb(y * 4 + x * 37, y * 3, x * 91); }),
         PngForm::COMPACT, RGB},
        {"smooth both ways", 40, 40,
         drawn(40, 40, [](int x, int y) { return rgb(x * y / 8, x * 5 + y * 3, (x - y) * 4); }),
         PngForm::COMPACT, RGB},
        // Each pixel the mean of the ones left of it and above it, then noise for the colours.
        {"even slopes", 60, 16,
         drawn(60, 16,
               [](int x, int y) {
                   const int v = 14 + 4 * x - 2 * y;
                   const std::uint32_t n = static_cast<std::uint32_t>(x * 7919 + y * 104729);
                   return y < 8 ? rgb(v, v, v) : (n * 2654435761u) & 0xFFFFFF;
               }),
         PngForm::COMPACT, RGB},
        {"noise", 23, 17,
         drawn(23, 17,
               [](int x, int y) {
                   const std::uint32_t n = static_cast<std::uint32_t>(x * 7919 + y * 104729);
                   return (n * 2654435761u) & 0xFFFFFF;
               }),
         PngForm::COMPACT, RGB},
        {"every alpha kept", 16, 16,
         drawn(16, 16,
               [](int x, int y) {
                   return static_cast<std::uint32_t>(x * 16 + y) << 24 | rgb(x * 9, y * 5, 200);
               }),
         PngForm::RGBA, RGBA},
        {"clear and opaque pixels", 5, 3,
         drawn(5, 3, [](int x, int y) { return x == y ? 0 : OPAQUE_ALPHA | rgb(x, y, 1); }),
         PngForm::RGBA, RGBA},
    };
    return cases;
}

TEST(PngCodec, PicturesComeBackAsTheyWentInInTheirForm) {
    std::set<int> filters;
    for (const RoundTrip& c : roundTrips()) {
        SCOPED_TRACE(c.what);
        const std::string file = encodePng(c.width, c.height, c.pixels, c.form);
        ASSERT_GT(file.size(), 33u);
        EXPECT_EQ(static_cast<unsigned char>(file[25]), c.colourType);
        RgbaPicture read;
        ASSERT_TRUE(decodePng(bytesOf(file), read));
        EXPECT_EQ(read.width, c.width);
        EXPECT_EQ(read.height, c.height);
        Pixels expected = c.pixels;
        if (c.form == PngForm::COMPACT) {
            for (std::uint32_t& pixel : expected) {
                pixel = (pixel & 0xFFFFFF) | OPAQUE_ALPHA;
            }
        }
        EXPECT_EQ(read.pixels, expected);
        // Which row filters the pictures were written with, so that reading each is shown.
        const int bytesPerPixel = c.colourType == RGBA ? 4 : c.colourType == RGB ? 3 : 1;
        const std::size_t stride = static_cast<std::size_t>(c.width) * bytesPerPixel + 1;
        std::vector<Chunk> chunks = chunksOf(file);
        const std::string raw = inflated(chunk(chunks, "IDAT").data, stride * c.height);
        for (std::size_t at = 0; at < raw.size(); at += stride) {
            filters.insert(raw[at]);
        }
    }
    EXPECT_EQ(filters, (std::set<int>{0, 1, 2, 3, 4}));
}

// A 2 x 2 RGB picture whose upper row is stored plainly and whose lower row is stored through
// one filter, its bytes worked out by hand: the reader undoes each filter as the format defines
// it, whatever the writer does. The values make the Paeth predictor take the left, the upper
// and the upper-left byte in turn, and the mean of an odd sum round down.
TEST(PngCodec, ReadsEachRowFilterAsTheFormatDefinesIt) {
    const std::string upper = {10, 20, 50, 13, 100, 90};
    const Pixels expected = {OPAQUE_ALPHA | rgb(10, 20, 50), OPAQUE_ALPHA | rgb(13, 100, 90),
                             OPAQUE_ALPHA | rgb(100, 22, 10), OPAQUE_ALPHA | rgb(200, 150, 77)};
    const struct {
        int filter;
        std::vector<int> lower; // as stored
    } cases[] = {
        {0, {100, 22, 10, 200, 150, 77}}, {1, {100, 22, 10, 100, 128, 67}},
        {2, {90, 2, 216, 187, 50, 243}},  {3, {95, 12, 241, 144, 89, 27}},
        {4, {90, 2, 216, 100, 50, 27}},
    };
    for (const auto& c : cases) {
        std::string raw = std::string(1, '\0') + upper + static_cast<char>(c.filter);
        for (int byte : c.lower) {
            raw.push_back(static_cast<char>(byte));
        }
        const std::string file =
            fileOf({{"IHDR", header(2, 2, 8, RGB, 0)}, {"IDAT", deflated(raw)}, {"IEND", ""}});
        RgbaPicture picture;
        ASSERT_TRUE(decodePng(bytesOf(file), picture)) << "filter " << c.filter;
        EXPECT_EQ(picture.pixels, expected) << "filter " << c.filter;
    }
}

TEST(PngCodec, NothingToWriteMakesNoFile) {
    const struct {
        const char* what;
        int width;
        int height;
        std::size_t pixels;
    } cases[] = {
        {"no width", 0, 3, 0},       {"no height", 3, 0, 0},       {"negative", -2, -2, 4},
        {"too few pixels", 2, 2, 3}, {"too many pixels", 2, 2, 5},
    };
    for (const auto& c : cases) {
        for (PngForm form : {PngForm::COMPACT, PngForm::RGBA}) {
            EXPECT_EQ(encodePng(c.width, c.height, Pixels(c.pixels, 0xFF), form), "") << c.what;
        }
    }
}

// Each damage made to a good file, its chunks' checks made right again where the damage is not
// to them.
struct Damage {
    const char* what;
    std::function<void(std::vector<Chunk>&)> change;
};

// The good file's rows as stored: 4 x 3 RGBA, each row a filter byte and 16 bytes.
constexpr std::size_t GOOD_STRIDE = 17;
constexpr std::size_t GOOD_RAW = 3 * GOOD_STRIDE;

void restoreRows(std::vector<Chunk>& chunks, const std::function<void(std::string&)>& change) {
    std::string raw = inflated(chunk(chunks, "IDAT").data, GOOD_RAW);
    change(raw);
    chunk(chunks, "IDAT").data = deflated(raw);
}

const std::vector<Damage>& damages() {
    static const std::vector<Damage> cases = {
        {"16 bits a sample", [](auto& c) { chunk(c, "IHDR").data = header(4, 3, 16, RGBA, 0); }},
        {"grey and alpha", [](auto& c) { chunk(c, "IHDR").data = header(4, 3, 8, 4, 0); }},
        {"interlaced", [](auto& c) { chunk(c, "IHDR").data = header(4, 3, 8, RGBA, 1); }},
        {"no width", [](auto& c) { chunk(c, "IHDR").data = header(0, 3, 8, RGBA, 0); }},
        {"no height", [](auto& c) { chunk(c, "IHDR").data = header(4, 0, 8, RGBA, 0); }},
        {"wider than any picture",
         [](auto& c) { chunk(c, "IHDR").data = header(40000, 3, 8, RGBA, 0); }},
        {"far more pixels than the data could hold",
         [](auto& c) { chunk(c, "IHDR").data = header(30000, 30000, 8, RGBA, 0); }},
        {"a header cut short", [](auto& c) { chunk(c, "IHDR").data.pop_back(); }},
        {"another chunk before the header",
         [](auto& c) {
             c.insert(c.begin(), Chunk{"tEXt", std::string("a\0b", 3)});
         }},
        {"no header", [](auto& c) { c.erase(c.begin()); }},
        {"no pixels", [](auto& c) { c.erase(c.begin() + 1); }},
        {"rows cut short",
         [](auto& c) { restoreRows(c, [](std::string& raw) { raw.pop_back(); }); }},
        {"bytes beyond the rows",
         [](auto& c) { restoreRows(c, [](std::string& raw) { raw.push_back('\0'); }); }},
        {"an unknown filter",
         [](auto& c) { restoreRows(c, [](std::string& raw) { raw[GOOD_STRIDE] = 5; }); }},
        {"pixels that are not deflated", [](auto& c) { chunk(c, "IDAT").data = "pixels"; }},
    };
    return cases;
}

TEST(PngCodec, DamagedFilesAreRefusedAndThePictureKept) {
    const Pixels good =
        drawn(4, 3, [](int x, int y) { return OPAQUE_ALPHA | rgb(x * 60, y * 90, x * y * 20); });
    const std::string file = encodePng(4, 3, good, PngForm::RGBA);
    const RgbaPicture kept{1, 1, {0x12345678}};
    auto refused = [&](const std::string& damaged) {
        RgbaPicture picture = kept;
        const bool read = decodePng(bytesOf(damaged), picture);
        return !read && picture.width == kept.width && picture.pixels == kept.pixels;
    };
    // Undamaged, re-serialised by the cases' own means, it reads.
    RgbaPicture read;
    ASSERT_TRUE(decodePng(bytesOf(fileOf(chunksOf(file))), read));
    EXPECT_EQ(read.width, 4);
    for (const Damage& damage : damages()) {
        std::vector<Chunk> chunks = chunksOf(file);
        damage.change(chunks);
        EXPECT_TRUE(refused(fileOf(chunks))) << damage.what;
    }
    // The file itself, its signature or a check wrong, or cut short anywhere.
    for (std::size_t at :
         {std::size_t{0}, std::size_t{7}, std::size_t{29}, file.size() - 20, file.size() - 1}) {
        std::string damaged = file;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
        EXPECT_TRUE(refused(damaged)) << "byte " << at << " changed";
    }
    for (std::size_t length = 0; length < file.size(); ++length) {
        EXPECT_TRUE(refused(file.substr(0, length))) << "cut to " << length;
    }
}

TEST(PngCodec, AnIndexBeyondThePaletteIsRefused) {
    const Pixels twoColours = {rgb(1, 2, 3), rgb(4, 5, 6)};
    const std::string file = encodePng(2, 1, twoColours, PngForm::COMPACT);
    std::vector<Chunk> chunks = chunksOf(file);
    RgbaPicture picture;
    ASSERT_TRUE(decodePng(bytesOf(fileOf(chunks)), picture));
    chunk(chunks, "PLTE").data.resize(3); // index 1 now points past the end
    EXPECT_FALSE(decodePng(bytesOf(fileOf(chunks)), picture));
    chunks.erase(chunks.begin() + 1); // no palette at all
    EXPECT_FALSE(decodePng(bytesOf(fileOf(chunks)), picture));
}

// A 2 x 2 BMP, bottom-up as the figure is stored: its lower row first, each row padded to four
// bytes.
const unsigned char SMALL_BMP[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0,
    0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // info
                                              // header
    0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0, 0, // lower row: blue, green, red
    0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0, // upper row
};

TEST(BmpCodec, ReadsEveryPixelOpaqueTopRowFirst) {
    RgbaPicture picture;
    ASSERT_TRUE(decodeBmp(std::as_bytes(std::span(SMALL_BMP)), picture));
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, (Pixels{OPAQUE_ALPHA | rgb(0, 0, 255), OPAQUE_ALPHA | rgb(0, 255, 0),
                                      OPAQUE_ALPHA | rgb(1, 2, 3), OPAQUE_ALPHA | rgb(4, 5, 6)}));
    // Written as an icon and read back, it is the same picture.
    RgbaPicture again;
    ASSERT_TRUE(decodePng(bytesOf(encodePng(2, 2, picture.pixels, PngForm::RGBA)), again));
    EXPECT_EQ(again.pixels, picture.pixels);
}

} // namespace

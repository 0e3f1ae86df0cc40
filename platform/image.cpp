/*
 * Turns the bytes of a bitmap resource into an image of the wanted size. Loading decodes into a
 * temporary picture, settles the target's size, blacks its pixels and then stretches the picture
 * into them. That order matters, because the stretch reads the target's size and writes into
 * pixels that must already be there. When decoding fails, the target keeps its settled size and
 * stays black.
 */
#include "platform/image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/canvas.h"
#include "resources/resource.h"

namespace {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_MIN_SIZE = 40;
constexpr std::uint16_t BITS_PER_PIXEL = 24;
constexpr std::uint32_t BI_RGB = 0;
// Far beyond any picture the game carries; keeps every size computation well inside range.
constexpr std::int64_t MAX_SIDE = 32768;

// Low byte first, with no bounds check: decodeBmp makes sure of 54 bytes before it reads any
// header field.
std::uint32_t readU16(std::span<const std::byte> bytes, std::size_t at) {
    return std::to_integer<std::uint32_t>(bytes[at]) | std::to_integer<std::uint32_t>(bytes[at + 1])
                                                           << 8;
}

std::uint32_t readU32(std::span<const std::byte> bytes, std::size_t at) {
    return readU16(bytes, at) | readU16(bytes, at + 2) << 16;
}

// Height needs the sign: a negative one marks rows stored top-down.
std::int32_t readS32(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<std::int32_t>(readU32(bytes, at));
}

// How much of each source pixel one destination pixel covers along one axis, in units of
// 1/destination of a source pixel: each destination pixel covers `source` units in all.
struct Cover {
    // The source pixel that weights[0] belongs to; weights[i] belongs to first + i.
    int first = 0;
    std::vector<std::int64_t> weights;
};

// Scaling both axes by the other's length keeps the arithmetic in whole numbers. For 3 source
// pixels onto 2, destination 0 spans units 0 to 3 and gets first 0, weights {2, 1}; destination 1
// spans 3 to 6 and gets first 1, weights {1, 2}.
std::vector<Cover> coverage(int source, int destination) {
    std::vector<Cover> covers(static_cast<std::size_t>(destination));
    for (int d = 0; d < destination; ++d) {
        std::int64_t begin = static_cast<std::int64_t>(d) * source;
        std::int64_t end = begin + source;
        Cover& cover = covers[static_cast<std::size_t>(d)];
        cover.first = static_cast<int>(begin / destination);
        // The last span ends at source * destination, so s stays below source.
        for (std::int64_t s = cover.first; s * destination < end; ++s) {
            std::int64_t from = std::max(begin, s * destination);
            std::int64_t to = std::min(end, (s + 1) * destination);
            cover.weights.push_back(to - from);
        }
    }
    return covers;
}

} // namespace

bool decodeBmp(std::span<const std::byte> bytes, IMAGE& picture) {
    // The size test must come first: the header reads below rely on it, and so does the unsigned
    // subtraction from bytes.size(), which could otherwise wrap.
    if (bytes.size() < FILE_HEADER_SIZE + INFO_HEADER_MIN_SIZE || bytes[0] != std::byte{'B'} ||
        bytes[1] != std::byte{'M'}) {
        return false;
    }
    std::uint32_t pixelOffset = readU32(bytes, 10);
    std::uint32_t headerSize = readU32(bytes, 14);
    std::int64_t width = readS32(bytes, 18);
    std::int64_t height = readS32(bytes, 22);
    if (headerSize < INFO_HEADER_MIN_SIZE || headerSize > bytes.size() - FILE_HEADER_SIZE ||
        readU16(bytes, 26) != 1 || readU16(bytes, 28) != BITS_PER_PIXEL ||
        readU32(bytes, 30) != BI_RGB) {
        return false;
    }
    bool bottomUp = height > 0;
    height = std::abs(height);
    if (width <= 0 || width > MAX_SIDE || height == 0 || height > MAX_SIDE) {
        return false;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    std::int64_t stride = (width * 3 + 3) / 4 * 4;
    // The offset is compared with the size before it is subtracted, so the remainder cannot wrap
    // to a huge number.
    if (pixelOffset < FILE_HEADER_SIZE + headerSize || pixelOffset > bytes.size() ||
        stride * height > static_cast<std::int64_t>(bytes.size() - pixelOffset)) {
        return false;
    }
    // Every check is behind us here; writing to the picture any earlier would break the promise to
    // leave it alone on failure.
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        // In a bottom-up file of 4 rows, the top row, y = 0, is stored row 3.
        std::int64_t stored = bottomUp ? height - 1 - y : y;
        std::size_t at = pixelOffset + static_cast<std::size_t>(stored * stride);
        for (std::int64_t x = 0; x < width; ++x, at += 3) {
            // Stored blue, green, red: the same order as a packed colour's bytes, high to low.
            Color blue = std::to_integer<Color>(bytes[at]);
            Color green = std::to_integer<Color>(bytes[at + 1]);
            Color red = std::to_integer<Color>(bytes[at + 2]);
            picture.pixels[static_cast<std::size_t>(y * width + x)] = red | green << 8 | blue << 16;
        }
    }
    return true;
}

// Expects image.pixels to hold width * height entries already; it does not resize them.
void stretchImage(const IMAGE& picture, IMAGE& image) {
    if (picture.width <= 0 || picture.height <= 0 || image.width <= 0 || image.height <= 0) {
        return;
    }
    std::vector<Cover> columns = coverage(picture.width, image.width);
    std::vector<Cover> rows = coverage(picture.height, image.height);
    // The weights of one destination pixel add up to this: its column weights sum to the picture's
    // width and its row weights to the height.
    std::int64_t total = static_cast<std::int64_t>(picture.width) * picture.height;
    for (int y = 0; y < image.height; ++y) {
        const Cover& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < image.width; ++x) {
            const Cover& column = columns[static_cast<std::size_t>(x)];
            std::int64_t sums[3] = {0, 0, 0};
            for (std::size_t j = 0; j < row.weights.size(); ++j) {
                const Color* line =
                    picture.pixels.data() +
                    static_cast<std::size_t>(row.first + static_cast<int>(j)) * picture.width;
                for (std::size_t i = 0; i < column.weights.size(); ++i) {
                    Color c = line[column.first + static_cast<int>(i)];
                    std::int64_t weight = row.weights[j] * column.weights[i];
                    for (int channel = 0; channel < 3; ++channel) {
                        sums[channel] +=
                            static_cast<std::int64_t>((c >> (8 * channel)) & 0xFF) * weight;
                    }
                }
            }
            Color mean = 0;
            for (int channel = 0; channel < 3; ++channel) {
                // Half the total is added to round to nearest. Halving a 2 x 2 block with two
                // channel values of 255 and two of 0 gives (510 + 2) / 4 = 128. The result cannot
                // pass 255, so no channel spills into the next.
                mean |= static_cast<Color>((sums[channel] + total / 2) / total) << (8 * channel);
            }
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = mean;
        }
    }
}

void loadImageFrom(IMAGE* image, std::span<const std::byte> bytes, int width, int height,
                   bool resize) {
    if (image == nullptr) {
        return;
    }
    IMAGE picture;
    bool decoded = decodeBmp(bytes, picture);
    // Without a picture a size is known only when both sides are asked for.
    int wantedWidth = width > 0 ? width : picture.width;
    int wantedHeight = height > 0 ? height : picture.height;
    bool empty = image->width <= 0 || image->height <= 0;
    // An image that already has a size keeps it unless resize is set, and the picture is stretched
    // to fit. A side not asked for comes from the picture without keeping proportions: width 50
    // and height 0 with a 200 x 100 picture gives 50 x 100.
    if ((empty || resize) && wantedWidth > 0 && wantedHeight > 0) {
        image->width = wantedWidth;
        image->height = wantedHeight;
    } else if (empty) {
        image->width = 0;
        image->height = 0;
    }
    // Gives the stretch its storage and wipes old contents, so a failed decode shows black rather
    // than the previous picture.
    image->pixels.assign(
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height), 0);
    if (decoded) {
        stretchImage(picture, *image);
    }
}

void canvasLoadImageResource(IMAGE* image, std::wstring_view type, std::wstring_view name,
                             int width, int height, bool resize) {
    // Empty bytes fail decodeBmp's size test, so a resource that is not found ends as a black
    // image, not an error.
    loadImageFrom(image, findResource(type, name), width, height, resize);
}

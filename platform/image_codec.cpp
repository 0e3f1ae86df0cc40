/*
 * Decodes BMP bytes into packed pixels in two stages: it checks the header fields, the size and
 * the pixel area against the bytes at hand, then copies the rows without further bounds checks.
 * The little-endian readers check nothing themselves and depend on the length test that comes
 * first.
 */
#include "platform/image_codec.h"

#include <cstdlib>

namespace {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_MIN_SIZE = 40;
constexpr std::uint16_t BITS_PER_PIXEL = 24;
constexpr std::uint32_t BI_RGB = 0;

std::uint32_t readU16(std::span<const std::byte> bytes, std::size_t at) {
    return std::to_integer<std::uint32_t>(bytes[at]) | std::to_integer<std::uint32_t>(bytes[at + 1])
                                                           << 8;
}

std::uint32_t readU32(std::span<const std::byte> bytes, std::size_t at) {
    return readU16(bytes, at) | readU16(bytes, at + 2) << 16;
}

std::int32_t readS32(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<std::int32_t>(readU32(bytes, at));
}

} // namespace

bool decodeBmp(std::span<const std::byte> bytes, RgbaPicture& picture) {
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
    // The sign of the height gives the row order, positive for bottom row first; in 64 bits even
    // the smallest 32-bit value can be negated.
    bool bottomUp = height > 0;
    height = std::abs(height);
    if (width <= 0 || width > LARGEST_PICTURE_SIDE || height == 0 ||
        height > LARGEST_PICTURE_SIDE) {
        return false;
    }
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of (15
    // + 3) / 4 * 4 = 16.
    std::int64_t stride = (width * 3 + 3) / 4 * 4;
    // The offset is compared with the length before it is subtracted from it, and the product
    // needs 64 bits: the largest, 98304 * 32768, is beyond the signed 32-bit range.
    if (pixelOffset < FILE_HEADER_SIZE + headerSize || pixelOffset > bytes.size() ||
        stride * height > static_cast<std::int64_t>(bytes.size() - pixelOffset)) {
        return false;
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        std::int64_t stored = bottomUp ? height - 1 - y : y;
        // Finding each row's start anew skips the padding of the row before.
        std::size_t at = pixelOffset + static_cast<std::size_t>(stored * stride);
        for (std::int64_t x = 0; x < width; ++x, at += 3) {
            // Stored blue, green, red: the same order as a packed colour's bytes, high to low.
            std::uint32_t blue = std::to_integer<std::uint32_t>(bytes[at]);
            std::uint32_t green = std::to_integer<std::uint32_t>(bytes[at + 1]);
            std::uint32_t red = std::to_integer<std::uint32_t>(bytes[at + 2]);
            picture.pixels[static_cast<std::size_t>(y * width + x)] =
                red | green << 8 | blue << 16 | OPAQUE_ALPHA;
        }
    }
    return true;
}

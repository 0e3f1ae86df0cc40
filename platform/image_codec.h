// The picture files the project reads and writes, in one place: the carried figure's BMP, and
// PNG for the icons and the pictures the tests take of the window. The BMP half
// (image_codec.cpp) needs only the standard library, so the program carries it; the PNG half
// (image_codec_png.cpp) needs zlib, so only the build's tools and the tests link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Row-major, top row first; each pixel 0xAABBGGRR, red in the low byte as the kit's colours.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The alpha of a pixel that hides what is behind it.
constexpr std::uint32_t OPAQUE_ALPHA = 0xFF000000;

// Far beyond any picture the project makes; keeps every size computation well inside range.
constexpr int LARGEST_PICTURE_SIDE = 32768;

// A 24-bit uncompressed BMP (rows bottom-up or top-down), every pixel opaque. False, and
// `picture` left as it was, for anything else or anything that does not fit in `bytes`.
bool decodeBmp(std::span<const std::byte> bytes, RgbaPicture& picture);

enum class PngForm {
    // 8-bit RGBA, every row unfiltered: each pixel as it is, its alpha included.
    RGBA,
    // Opaque (alpha ignored): indexed where the picture has at most 256 colours, as the game's
    // screens mostly do, 8-bit RGB with the filter that suits each row best otherwise.
    COMPACT,
};

// The PNG file's bytes of a `width` x `height` picture; empty for an empty picture, one whose
// pixels do not match its size, or when zlib fails.
std::string encodePng(int width, int height, std::span<const std::uint32_t> pixels, PngForm form);

// An 8-bit RGB, RGBA or indexed PNG without interlacing, with any of the row filters; an
// indexed or RGB picture reads as opaque. False, and `picture` left as it was, for anything
// else: another kind, a damaged chunk (its check included), pixels cut short or left over.
bool decodePng(std::span<const std::byte> bytes, RgbaPicture& picture);

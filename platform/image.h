// Pictures for the kit's images: BMP decoding and the stretch into an image of another size.
#pragma once

#include <cstddef>
#include <span>

#include "platform/kit.h"

// Decodes a 24-bit uncompressed BMP as the picture files' codec reads it (image_codec.h), into
// the kit's colours. False, and `picture` left as it was, for anything else or anything that
// does not fit in `bytes`.
bool decodeBmp(std::span<const std::byte> bytes, IMAGE& picture);

// Fills `image`, at its own size, with `picture` stretched by area averaging: each pixel is the
// mean of the part of the picture it covers, so small figures keep their shape when halved.
void stretchImage(const IMAGE& picture, IMAGE& image);

// loadImageResource's semantics on the bytes of a resource (empty when there is none).
void loadImageFrom(IMAGE* image, std::span<const std::byte> bytes, int width, int height,
                   bool resize);

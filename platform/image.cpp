/*
 * Turns BMP bytes into an image of the wanted size. loadImageFrom decodes into a temporary
 * picture, settles the target's size, clears it to black and then lets stretchImage average the
 * picture into it, so bytes that cannot be decoded leave a black image. canvasLoadImageResource
 * does the same for a resource found by type and name.
 */
#include "platform/image.h"

#include <cstdint>
#include <vector>

#include "platform/area_weights.h"
#include "platform/canvas.h"
#include "platform/image_codec.h"
#include "resources/resource.h"

bool decodeBmp(std::span<const std::byte> bytes, IMAGE& picture) {
    // Decoding into a separate picture first leaves the caller's untouched on failure.
    RgbaPicture read;
    if (!decodeBmp(bytes, read)) {
        return false;
    }
    picture.width = read.width;
    picture.height = read.height;
    picture.pixels = std::move(read.pixels);
    // The kit's colours have no alpha.
    for (Color& pixel : picture.pixels) {
        pixel &= ~OPAQUE_ALPHA;
    }
    return true;
}

void stretchImage(const IMAGE& picture, IMAGE& image) {
    if (picture.width <= 0 || picture.height <= 0 || image.width <= 0 || image.height <= 0) {
        return;
    }
    const AreaWeights columns = areaWeights(picture.width, image.width);
    const AreaWeights rows = areaWeights(picture.height, image.height);
    // A pixel's row weights add up to the picture's height and its column weights to the width, so
    // their products add up to this total.
    std::int64_t total = static_cast<std::int64_t>(picture.width) * picture.height;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::int64_t sums[3] = {0, 0, 0};
            for (int j = 0; j < rows.count[y]; ++j) {
                const Color* line = picture.pixels.data() +
                                    static_cast<std::size_t>(rows.first[y] + j) * picture.width;
                const std::int64_t rowWeight = rows.weight[rows.offset[y] + j];
                for (int i = 0; i < columns.count[x]; ++i) {
                    Color c = line[columns.first[x] + i];
                    std::int64_t weight = rowWeight * columns.weight[columns.offset[x] + i];
                    for (int channel = 0; channel < 3; ++channel) {
                        sums[channel] +=
                            static_cast<std::int64_t>((c >> (8 * channel)) & 0xFF) * weight;
                    }
                }
            }
            Color mean = 0;
            for (int channel = 0; channel < 3; ++channel) {
                // Adding half the total rounds to nearest: four equally weighted values 10, 20, 30
                // and 42 give (102 + 2) / 4 = 26.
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
    // An image that already has a size keeps it unless resize is set; an empty one with no usable
    // size becomes 0 x 0, and stretchImage then returns at once.
    if ((empty || resize) && wantedWidth > 0 && wantedHeight > 0) {
        image->width = wantedWidth;
        image->height = wantedHeight;
    } else if (empty) {
        image->width = 0;
        image->height = 0;
    }
    // stretchImage writes by index, so the pixels must have their full count before it runs.
    image->pixels.assign(
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height), 0);
    if (decoded) {
        stretchImage(picture, *image);
    }
}

void canvasLoadImageResource(IMAGE* image, std::wstring_view type, std::wstring_view name,
                             int width, int height, bool resize) {
    loadImageFrom(image, findResource(type, name), width, height, resize);
}

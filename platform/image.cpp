#include <algorithm>

#include "platform/canvas.h"

// Until the carried pictures can be decoded, an image of a known size is left cleared.
void canvasLoadImageResource(IMAGE* image, std::wstring_view /*type*/, std::wstring_view /*name*/,
                             int width, int height, bool resize) {
    if (image == nullptr) {
        return;
    }
    bool sizeKnown = width > 0 && height > 0;
    bool takesSize = image->width <= 0 || image->height <= 0 ||
                     (resize && (image->width != width || image->height != height));
    if (sizeKnown && takesSize) {
        image->width = width;
        image->height = height;
    }
    image->pixels.assign(static_cast<std::size_t>(std::max(image->width, 0)) *
                             static_cast<std::size_t>(std::max(image->height, 0)),
                         0);
}

#include "platform/scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/area_weights.h"

namespace {

constexpr int NORMAL_DPI = 96;
// Beyond any real screen; keeps an odd setting from asking for an absurd window.
constexpr int LARGEST_SCALE = 8;

// One axis of the scaling: scaled down, the area filter's weights from the canvas's pixels to
// the shown ones.
struct Axis : AreaWeights {
    int source = 0;
    int shown = 0;
    int factor = 1; // scaled up: canvas pixels per shown pixel is 1 / factor
};

Axis across;
Axis down;

// Per canvas column, the weighted sums down the canvas rows of one shown row: red and blue side
// by side in the two halves of one number, green apart. No sum passes 32 bits (see below), so
// neither half carries into the other.
std::vector<std::uint64_t> redBlueSums;
std::vector<std::uint32_t> greenSums;

// A mean is found by a multiplication that rounds exactly as the division by the weights' total
// would, halves up: exact for sums below 2^52 / total, far above any here.
constexpr int MEAN_SHIFT = 52;
struct Divider {
    std::uint64_t half = 0;
    std::uint64_t multiplier = 1;
};
Divider byArea; // a shown pixel's weights: the canvas's width times its height
Divider byRow;  // its weights across one canvas row: the canvas's width

void buildAxis(Axis& axis, int source, int shown) {
    axis = Axis{};
    axis.source = source;
    axis.shown = shown;
    if (shown >= source) {
        axis.factor = shown / source;
        return;
    }
    static_cast<AreaWeights&>(axis) = areaWeights(source, shown);
}

// The shown pixels whose canvas area meets canvas pixels [low, high].
void shownSpan(const Axis& axis, int low, int high, int& first, int& last) {
    if (axis.shown >= axis.source) {
        first = low * axis.factor;
        last = (high + 1) * axis.factor - 1;
    } else {
        first = static_cast<int>(static_cast<long long>(low) * axis.shown / axis.source);
        const long long end = static_cast<long long>(high + 1) * axis.shown;
        last = static_cast<int>((end + axis.source - 1) / axis.source) - 1;
    }
    first = std::max(first, 0);
    last = std::min(last, axis.shown - 1);
}

// Reads a whole factor from a scale setting such as "2" or "2.5"; 1 for anything else.
int wholeFactor(const char* setting) {
    if (setting == nullptr) {
        return 1;
    }
    char* end = nullptr;
    const double value = std::strtod(setting, &end);
    if (end == setting || !std::isfinite(value) || value < 1) {
        return 1;
    }
    return static_cast<int>(std::min<double>(value, LARGEST_SCALE));
}

std::uint64_t redAndBlue(Color color) {
    return (color & 0xFF) | static_cast<std::uint64_t>(color & 0xFF0000) << 16;
}

Divider dividerBy(std::uint64_t total) {
    return Divider{total / 2, ((std::uint64_t{1} << MEAN_SHIFT) + total - 1) / total};
}

Color meanOf(std::uint64_t sum, const Divider& divider) {
    return static_cast<Color>(((sum + divider.half) * divider.multiplier) >> MEAN_SHIFT);
}

// Red and blue summed side by side and green apart, each divided alike.
Color meanOf(std::uint64_t redBlue, std::uint64_t green, const Divider& divider) {
    return meanOf(redBlue & 0xFFFFFFFF, divider) | meanOf(green, divider) << 8 |
           meanOf(redBlue >> 32, divider) << 16;
}

void scaleUpRow(int y, int left, int right, Color* out) {
    const int factor = across.factor;
    const Color* source = canvasRow(y / down.factor) + left / factor;
    // The first canvas pixel may be cut by `left`, the last by `right`.
    for (int x = left, repeat = factor - left % factor; x <= right; repeat = factor) {
        const int n = std::min(repeat, right - x + 1);
        const Color color = *source++;
        for (int i = 0; i < n; ++i) {
            *out++ = color;
        }
        x += n;
    }
}

// Most of a game's picture is plain: where the canvas rows under a shown row are alike, only
// the sums across one of them are needed, and none where its pixels are alike too. Each gives
// the mean that the full sums would.
void scaleDownAlikeRows(const Color* source, int left, int right, Color* out) {
    const int* const first = across.first.data();
    const int* const count = across.count.data();
    const int* const offset = across.offset.data();
    const int* const weights = across.weight.data();
    const Divider divider = byRow;
    for (int x = left; x <= right; ++x) {
        const Color* pixels = source + first[x];
        const int n = count[x];
        if (std::all_of(pixels + 1, pixels + n, [pixels](Color c) { return c == *pixels; })) {
            *out++ = *pixels;
            continue;
        }
        std::uint64_t redBlue = 0;
        std::uint32_t green = 0;
        const int* weight = weights + offset[x];
        for (int k = 0; k < n; ++k) {
            redBlue += static_cast<std::uint64_t>(weight[k]) * redAndBlue(pixels[k]);
            green += weight[k] * (pixels[k] >> 8 & 0xFF);
        }
        *out++ = meanOf(redBlue, green, divider);
    }
}

void scaleDownRow(int y, int left, int right, Color* out) {
    const int firstColumn = across.first[left];
    const int columns = across.first[right] + across.count[right] - firstColumn;
    const Color* top = canvasRow(down.first[y]) + firstColumn;
    bool alike = true;
    for (int k = 1; k < down.count[y] && alike; ++k) {
        alike = std::memcmp(canvasRow(down.first[y] + k) + firstColumn, top,
                            static_cast<std::size_t>(columns) * sizeof(Color)) == 0;
    }
    if (alike &&
        std::memcmp(top, top + 1, static_cast<std::size_t>(columns - 1) * sizeof(Color)) == 0) {
        std::fill(out, out + (right - left + 1), *top); // one colour all along
        return;
    }
    if (alike) {
        scaleDownAlikeRows(canvasRow(down.first[y]), left, right, out);
        return;
    }
    // Down the canvas rows this shown row covers, for the canvas columns the span needs...
    std::uint64_t* const redBlue = redBlueSums.data();
    std::uint32_t* const green = greenSums.data();
    for (int k = 0; k < down.count[y]; ++k) {
        const std::uint32_t weight = down.weight[down.offset[y] + k];
        const Color* source = canvasRow(down.first[y] + k);
        for (int x = firstColumn; x < firstColumn + columns; ++x) {
            const std::uint64_t rb = weight * redAndBlue(source[x]);
            const std::uint32_t g = weight * (source[x] >> 8 & 0xFF);
            redBlue[x] = k == 0 ? rb : redBlue[x] + rb;
            green[x] = k == 0 ? g : green[x] + g;
        }
    }
    // ...then across them. A sum is at most 255 times the weights' total, within 32 bits.
    // Everything the loop reads is held locally: its stores could otherwise alias it.
    const int* const first = across.first.data();
    const int* const count = across.count.data();
    const int* const offset = across.offset.data();
    const int* const weights = across.weight.data();
    const Divider divider = byArea;
    for (int x = left; x <= right; ++x) {
        std::uint64_t rb = 0;
        std::uint32_t g = 0;
        const int* weight = weights + offset[x];
        for (int k = 0, column = first[x]; k < count[x]; ++k, ++column) {
            rb += static_cast<std::uint64_t>(weight[k]) * redBlue[column];
            g += weight[k] * green[column];
        }
        *out++ = meanOf(rb, g, divider);
    }
}

} // namespace

PictureSize fitPicture(PictureSize picture, PictureSize area, int density) {
    if (area.width <= 0 || area.height <= 0 || picture.width <= 0 || picture.height <= 0) {
        return picture;
    }
    if (area.width >= picture.width && area.height >= picture.height) {
        const int room = std::min(area.width / picture.width, area.height / picture.height);
        const int factor = std::min(room, density);
        return factor >= 2 ? PictureSize{picture.width * factor, picture.height * factor} : picture;
    }
    // Whichever side runs out of room first sets the scale; the other follows, rounded.
    const long long widthLimited = static_cast<long long>(area.width) * picture.height;
    const long long heightLimited = static_cast<long long>(area.height) * picture.width;
    PictureSize shown;
    if (widthLimited <= heightLimited) {
        shown.width = area.width;
        shown.height = static_cast<int>((2 * widthLimited + picture.width) / (2 * picture.width));
    } else {
        shown.height = area.height;
        shown.width = static_cast<int>((2 * heightLimited + picture.height) / (2 * picture.height));
    }
    shown.width = std::clamp(shown.width, 1, area.width);
    shown.height = std::clamp(shown.height, 1, area.height);
    return shown;
}

int desktopScale(float dpi, const char* gdkScale, const char* qtScaleFactor) {
    int scale = 1;
    if (std::isfinite(dpi) && dpi >= 2 * NORMAL_DPI) {
        scale = static_cast<int>(std::min<float>(dpi / NORMAL_DPI, LARGEST_SCALE));
    }
    return std::max({scale, wholeFactor(gdkScale), wholeFactor(qtScaleFactor)});
}

void setShownSize(PictureSize size) {
    buildAxis(across, CANVAS_WIDTH, size.width);
    buildAxis(down, CANVAS_HEIGHT, size.height);
    redBlueSums.assign(CANVAS_WIDTH, 0);
    greenSums.assign(CANVAS_WIDTH, 0);
    byArea = dividerBy(static_cast<std::uint64_t>(CANVAS_WIDTH) * CANVAS_HEIGHT);
    byRow = dividerBy(CANVAS_WIDTH);
}

CanvasRect shownArea(const CanvasRect& damage) {
    CanvasRect shown;
    if (isEmptyRect(damage)) {
        return shown;
    }
    shownSpan(across, std::max(damage.left, 0), std::min(damage.right, CANVAS_WIDTH - 1),
              shown.left, shown.right);
    shownSpan(down, std::max(damage.top, 0), std::min(damage.bottom, CANVAS_HEIGHT - 1), shown.top,
              shown.bottom);
    return shown;
}

void shownRow(int y, int left, int right, Color* out) {
    if (down.shown >= down.source) {
        scaleUpRow(y, left, right, out);
    } else {
        scaleDownRow(y, left, right, out);
    }
}

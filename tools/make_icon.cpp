// Build-time tool: makes one square desktop icon from the player figure's BMP.
// Usage: make_icon <figure.bmp> <size> <out.png>
//
// The figure is pixel art, so it is scaled by a whole factor (or shrunk by taking every n-th
// pixel where the icon is smaller than the figure) with nearest-neighbour sampling, centred
// on a transparent square. Its white ground becomes transparent too, so that the icon reads on
// dark panels as well as light ones.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "tools/tool_files.h"

namespace {

constexpr std::uint32_t WHITE = 0xFFFFFF | OPAQUE_ALPHA;
constexpr std::uint32_t CLEAR = 0; // as the padding around it

// The figure, its white ground made transparent.
bool readFigure(const std::string& path, RgbaPicture& figure) {
    const std::optional<std::string> data = readWholeFile(path);
    if (!data) {
        return false;
    }
    // A 24-bit uncompressed BMP, the only kind the figure is made as; anything else is refused
    // rather than guessed at.
    if (!decodeBmp(std::as_bytes(std::span(data->data(), data->size())), figure)) {
        std::cerr << path << ": not a 24-bit uncompressed BMP, or cut short\n";
        return false;
    }
    std::replace(figure.pixels.begin(), figure.pixels.end(), WHITE, CLEAR);
    return true;
}

// The figure at a whole multiple of its size, or at a whole fraction where even 1:1 would not
// fit, centred on a transparent `size` x `size` square.
RgbaPicture makeIcon(const RgbaPicture& figure, int size) {
    const int longest = std::max(figure.width, figure.height);
    int grow = size / longest;
    int shrink = 1;
    if (grow == 0) {
        grow = 1;
        while ((longest + shrink - 1) / shrink > size) {
            ++shrink;
        }
    }
    const int width = (figure.width + shrink - 1) / shrink * grow;
    const int height = (figure.height + shrink - 1) / shrink * grow;
    const int left = (size - width) / 2;
    const int top = (size - height) / 2;
    RgbaPicture icon;
    icon.width = size;
    icon.height = size;
    icon.pixels.assign(static_cast<std::size_t>(size) * size, CLEAR);
    for (int y = 0; y < height; ++y) {
        // Sampling at the middle of each shrunk block keeps thin one-pixel details centred.
        const int sy = std::min(figure.height - 1, y / grow * shrink + shrink / 2);
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(figure.width - 1, x / grow * shrink + shrink / 2);
            icon.pixels[static_cast<std::size_t>(top + y) * size + left + x] =
                figure.pixels[static_cast<std::size_t>(sy) * figure.width + sx];
        }
    }
    return icon;
}

// As it is, its transparency included.
bool writeIcon(const RgbaPicture& icon, const std::string& path) {
    const std::string png = encodePng(icon.width, icon.height, icon.pixels, PngForm::RGBA);
    if (png.empty()) {
        std::cerr << path << ": compression failed\n";
        return false;
    }
    return writeWholeFile(path, png);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_icon <figure.bmp> <size> <out.png>\n";
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || size < 1 || size > 1024) {
        std::cerr << "make_icon: size runs from 1 to 1024 pixels\n";
        return 2;
    }
    RgbaPicture figure;
    if (!readFigure(argv[1], figure)) {
        return 1;
    }
    return writeIcon(makeIcon(figure, static_cast<int>(size)), argv[3]) ? 0 : 1;
}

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
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // row-major, top row first
};

unsigned little(const std::vector<std::uint8_t>& data, std::size_t at, int bytes) {
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | data[at + i];
    }
    return value;
}

// Reads a 24-bit uncompressed BMP, the only kind the figure is made as; anything else is
// refused rather than guessed at.
bool readBmp(const std::string& path, Pixels& image) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') {
        std::cerr << path << ": not a BMP file\n";
        return false;
    }
    const unsigned offset = little(data, 10, 4);
    const int width = static_cast<std::int32_t>(little(data, 18, 4));
    const int rawHeight = static_cast<std::int32_t>(little(data, 22, 4));
    const unsigned bits = little(data, 28, 2);
    const unsigned compression = little(data, 30, 4);
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (bits != 24 || compression != 0 || width <= 0 || height == 0 || width > 4096 ||
        height > 4096) {
        std::cerr << path << ": only 24-bit uncompressed BMPs up to 4096 pixels are read\n";
        return false;
    }
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (offset > data.size() || data.size() - offset < stride * height) {
        std::cerr << path << ": pixel data is cut short\n";
        return false;
    }
    image.width = width;
    image.height = height;
    image.rgba.clear();
    for (int y = 0; y < height; ++y) {
        const int row = rawHeight < 0 ? y : height - 1 - y;
        const std::uint8_t* bgr = &data[offset + stride * row];
        for (int x = 0; x < width; ++x, bgr += 3) {
            const bool ground = bgr[0] == 255 && bgr[1] == 255 && bgr[2] == 255;
            if (ground) {
                image.rgba.insert(image.rgba.end(), {0, 0, 0, 0}); // as the padding around it
            } else {
                image.rgba.insert(image.rgba.end(), {bgr[2], bgr[1], bgr[0], 255});
            }
        }
    }
    return true;
}

// The figure at a whole multiple of its size, or at a whole fraction where even 1:1 would not
// fit, centred on a transparent `size` x `size` square.
Pixels makeIcon(const Pixels& figure, int size) {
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
    Pixels icon;
    icon.width = size;
    icon.height = size;
    icon.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
    for (int y = 0; y < height; ++y) {
        // Sampling at the middle of each shrunk block keeps thin one-pixel details centred.
        const int sy = std::min(figure.height - 1, y / grow * shrink + shrink / 2);
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(figure.width - 1, x / grow * shrink + shrink / 2);
            const std::uint8_t* from =
                &figure.rgba[(static_cast<std::size_t>(sy) * figure.width + sx) * 4];
            std::uint8_t* to =
                &icon.rgba[(static_cast<std::size_t>(top + y) * size + left + x) * 4];
            std::copy(from, from + 4, to);
        }
    }
    return icon;
}

void putBig(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBig(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    putBig(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// An 8-bit RGBA PNG, every row unfiltered.
bool writePng(const Pixels& image, const std::string& path) {
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const auto row = image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * image.width * 4;
        raw.append(row, row + image.width * 4);
    }
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK) {
        std::cerr << path << ": compression failed\n";
        return false;
    }
    packed.resize(packedSize);
    std::string header;
    putBig(header, static_cast<std::uint32_t>(image.width));
    putBig(header, static_cast<std::uint32_t>(image.height));
    header += std::string{8, 6, 0, 0, 0}; // 8 bits, RGBA, deflate, adaptive filters, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out.flush()) {
        std::cerr << path << ": cannot be written\n";
        return false;
    }
    return true;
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
    Pixels figure;
    if (!readBmp(argv[1], figure)) {
        return 1;
    }
    return writePng(makeIcon(figure, static_cast<int>(size)), argv[3]) ? 0 : 1;
}

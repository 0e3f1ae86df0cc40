// Build-time tool: gathers PNG pictures into one Windows icon file, each picture an image of
// the icon at its own size (the form Windows reads since Vista).
// Usage: make_ico <out.ico> <size>x<size>.png...  (sizes up to 256)
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image_codec.h"

namespace {

void put16(std::vector<char>& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void put32(std::vector<char>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A PNG's width and height, where it is a whole picture the codec reads.
bool pngSize(const std::vector<char>& png, unsigned& width, unsigned& height) {
    RgbaPicture picture;
    if (!decodePng(std::as_bytes(std::span(png)), picture)) {
        return false;
    }
    width = static_cast<unsigned>(picture.width);
    height = static_cast<unsigned>(picture.height);
    return width <= 256 && height <= 256;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make_ico <out.ico> <picture.png>...\n";
        return 2;
    }
    std::vector<std::vector<char>> pictures;
    std::vector<char> out;
    put16(out, 0);
    put16(out, 1); // an icon
    put16(out, static_cast<unsigned>(argc - 2));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(argc - 2);
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::vector<char> png((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        unsigned width = 0, height = 0;
        if (!in || !pngSize(png, width, height)) {
            std::cerr << argv[i] << ": no PNG picture of at most 256 x 256\n";
            return 1;
        }
        out.push_back(static_cast<char>(width == 256 ? 0 : width));
        out.push_back(static_cast<char>(height == 256 ? 0 : height));
        out.push_back(0); // no palette
        out.push_back(0);
        put16(out, 1);  // planes
        put16(out, 32); // bits per pixel
        put32(out, static_cast<std::uint32_t>(png.size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(png.size());
        pictures.push_back(std::move(png));
    }
    for (const std::vector<char>& png : pictures) {
        out.insert(out.end(), png.begin(), png.end());
    }
    std::ofstream file(argv[1], std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::cerr << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}

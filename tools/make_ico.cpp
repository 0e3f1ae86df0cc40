// Build-time tool: gathers PNG pictures into one Windows icon file, each picture an image of
// the icon at its own size (the form Windows reads since Vista).
// Usage: make_ico <out.ico> <size>x<size>.png...  (sizes up to 256)
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "tools/tool_files.h"

namespace {

void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A PNG's width and height, where it is a whole picture the codec reads.
bool pngSize(const std::string& png, unsigned& width, unsigned& height) {
    RgbaPicture picture;
    if (!decodePng(std::as_bytes(std::span(png.data(), png.size())), picture)) {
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
    std::vector<std::string> pictures;
    std::string out;
    put16(out, 0);
    put16(out, 1); // an icon
    put16(out, static_cast<unsigned>(argc - 2));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(argc - 2);
    for (int i = 2; i < argc; ++i) {
        const std::optional<std::string> png = readWholeFile(argv[i]);
        if (!png) {
            return 1;
        }
        unsigned width = 0, height = 0;
        if (!pngSize(*png, width, height)) {
            std::cerr << argv[i] << ": no PNG picture of at most 256 x 256\n";
            return 1;
        }
        out.push_back(static_cast<char>(width == 256 ? 0 : width));
        out.push_back(static_cast<char>(height == 256 ? 0 : height));
        out.push_back(0); // no palette
        out.push_back(0);
        put16(out, 1);  // planes
        put16(out, 32); // bits per pixel
        put32(out, static_cast<std::uint32_t>(png->size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(png->size());
        pictures.push_back(*png);
    }
    for (const std::string& png : pictures) {
        out += png;
    }
    return writeWholeFile(argv[1], out) ? 0 : 1;
}

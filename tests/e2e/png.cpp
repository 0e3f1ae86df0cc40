/*
 * Turns pictures into PNG bytes with the platform's encoder and saves them.
 */
#include "png.h"

#include <fstream>

#include "platform/image_codec.h"

namespace e2e {

std::string encodePng(const Picture& picture) {
    return ::encodePng(picture.width, picture.height, picture.pixels, PngForm::COMPACT);
}

bool writePng(const Picture& picture, const std::filesystem::path& path) {
    // Encoded before the file is opened, so a failure leaves an existing file untouched.
    const std::string file = encodePng(picture);
    if (file.empty()) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out << file;
    return static_cast<bool>(out.flush());
}

} // namespace e2e

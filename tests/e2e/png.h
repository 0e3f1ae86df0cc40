// Pictures of the window as small PNG files: indexed where a picture has at most 256 colours, as
// the game's screens mostly do, RGB with per-row filters otherwise.
#pragma once

#include "harness.h"

#include <filesystem>
#include <string>

namespace e2e {

// The PNG file's bytes; empty for an empty picture or when zlib fails.
std::string encodePng(const Picture& picture);
// False when the picture cannot be encoded or the file cannot be written.
bool writePng(const Picture& picture, const std::filesystem::path& path);

} // namespace e2e

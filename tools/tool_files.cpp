/*
 * Moves whole files between disk and memory in binary mode, so line ends pass unchanged, and
 * reports failure through the return value.
 */
#include "tools/tool_files.h"

#include <fstream>
#include <iostream>
#include <iterator>

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in.is_open()) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!in.is_open() || in.bad()) {
        std::cerr << path << ": cannot be read\n";
        return std::nullopt;
    }
    return bytes;
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes buffered bytes out before the check, which also catches a failed open or
    // write.
    if (!out.flush()) {
        std::cerr << path << ": cannot be written\n";
        return false;
    }
    return true;
}

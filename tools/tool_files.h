// Whole files in and out for the build's tools. A failure is said on standard error with the
// file's name, so that the build stops at the file at fault.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file's bytes; nothing, said as "<path>: cannot be read", where it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// Writes `bytes` as the whole file; false, said as "<path>: cannot be written", where it cannot.
bool writeWholeFile(const std::string& path, std::string_view bytes);

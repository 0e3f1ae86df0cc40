// A fresh, empty folder of the test's own under the system's temporary folder, on every system.
#pragma once

#include <filesystem>
#include <string_view>

// Creates "<temp>/<stem>-<random>" and returns it; the caller removes it.
std::filesystem::path makeTempFolder(std::string_view stem);

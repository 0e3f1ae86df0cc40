/*
 * Tries random names under the system's temporary folder until one yields a newly created folder.
 */
#include "tests/support/temp_folder.h"

#include <random>
#include <stdexcept>
#include <string>

std::filesystem::path makeTempFolder(std::string_view stem) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path folder =
            base / (std::string(stem) + "-" + std::to_string(random() % 1000000000));
        // False means a folder of that name already exists, so another number is drawn; other
        // failures throw filesystem_error without a retry.
        if (std::filesystem::create_directory(folder)) {
            return folder;
        }
    }
    throw std::runtime_error("no temporary folder can be made");
}

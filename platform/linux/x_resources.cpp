/*
 * Cuts one line after another off the front of the text and reads a number from those whose
 * trimmed name is exactly Xft.dpi, case included.
 */
#include "platform/linux/x_resources.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr std::string_view BLANKS = " \t";

std::string_view trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(BLANKS);
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(BLANKS) - start + 1);
}

} // namespace

float xftDpiOf(std::string_view resources) {
    float dpi = 0;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        // A last line without a line end leaves an empty view, which ends the loop.
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") {
            continue;
        }
        // Copied because strtof needs a terminating null, which a view does not promise.
        const std::string value(trimmed(line.substr(colon + 1)));
        char* after = nullptr;
        // "96" gives 96; "96x" stops at the x and gives 0, even after an earlier valid line.
        const float number = std::strtof(value.c_str(), &after);
        // The last one counts, as for xrdb.
        dpi = after != value.c_str() && *after == '\0' && std::isfinite(number) && number > 0
                  ? number
                  : 0;
    }
    return dpi;
}

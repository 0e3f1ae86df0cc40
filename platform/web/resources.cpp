// The browser edition's carried resource: the figure, as an array compiled in. It carries no
// wave: the page renders the music from the score itself.
#include "resources/resource.h"

namespace {

const unsigned char FIGURE[] = {
#include "explorer_bytes.inc"
};

} // namespace

std::span<const std::byte> findResource(std::wstring_view type, std::wstring_view name) {
    if (type == L"IMAGE" && name == L"MARIO") {
        return {reinterpret_cast<const std::byte*>(FIGURE), sizeof FIGURE};
    }
    return {};
}

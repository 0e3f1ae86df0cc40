// The faces a text renderer has opened: one per face and cell height, made once, and a face
// that could not be opened remembered as such, so it is not tried again at every text.
#pragma once

#include <deque>

// The face of `faces` that `matches` at `cellHeight`, else one added there and made by `make`
// (given the new entry with its cell height set; false when the face cannot be opened). Null
// for a face that cannot be opened. A face's `font` is null when it could not be opened.
template <typename Face, typename Matches, typename Make>
const Face* cachedFace(std::deque<Face>& faces, int cellHeight, Matches matches, Make make) {
    for (const Face& known : faces) {
        if (known.cellHeight == cellHeight && matches(known)) {
            return known.font != nullptr ? &known : nullptr;
        }
    }
    Face& made = faces.emplace_back();
    made.cellHeight = cellHeight;
    if (!make(made)) {
        made.font = nullptr;
        return nullptr;
    }
    return &made;
}

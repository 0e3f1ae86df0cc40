/*
 * Judges grabbed pictures by counting colours within cell-sized rectangles, so the shows… tests
 * depend on nothing but the Picture they get. The waiting functions grab afresh from the Session
 * and hand each picture to such a test until it passes or the time runs out. walk builds on both:
 * it taps a key, waits for the figure to show in the next cell, and only then taps again.
 */
#include "board_view.h"

namespace e2e {

namespace {

bool contains(const Rect& area, int x, int y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

} // namespace

Rect cellArea(Cell cell, int size) {
    return {cell.column * size, cell.row * size, size, size};
}

int countIf(const Picture& picture, const Rect& area, const std::function<bool(Color)>& test) {
    int found = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            found += test(picture.at(x, y)) ? 1 : 0;
        }
    }
    return found;
}

bool showsFigure(const Picture& picture, Cell cell, int size) {
    const int figure = countIf(picture, cellArea(cell, size), [](Color c) {
        return c != WHITE && c != WALL && c != MARKER && c != UNSEEN;
    });
    // More than an eighth of the cell: at 26 pixels 676 / 8 gives 84, so 85 pixels are needed; at
    // 13 pixels 169 / 8 gives 21, so 22.
    return figure > size * size / 8;
}

bool showsMarker(const Picture& picture, Cell cell, int size) {
    const Rect area = cellArea(cell, size);
    const int red = countIf(picture, area, [](Color c) { return c == MARKER; });
    // Two opposite corners stand for the ring, and the red count rules out a mere outline.
    return picture.at(area.x, area.y) == MARKER &&
           picture.at(area.x + size - 1, area.y + size - 1) == MARKER && red > size * size / 2;
}

bool waitForPicture(const Session& session, const std::function<bool(const Picture&)>& test,
                    Millis timeout) {
    return waitUntil([&] { return test(session.grab()); }, timeout);
}

Rect boxInside(int left, int row) {
    // Row 2 gives y from 171 to 189, one pixel inside the ring that boxOnlyAt starts at 170.
    return {left + 1, row * 100 - 29, 19, 19};
}

bool showsMenu(const Picture& picture, int left) {
    return picture.all(boxInside(left, 1), MENU_BLUE);
}

bool boxOnlyAt(const Picture& picture, int left, int row) {
    for (int r = 1; r <= 3; ++r) {
        const Rect ring = {left, r * 100 - 30, 21, 21};
        const Rect inside = boxInside(left, r);
        for (int y = ring.y; y < ring.y + ring.height; ++y) {
            for (int x = ring.x; x < ring.x + ring.width; ++x) {
                const Color want = r == row && contains(inside, x, y) ? MENU_BLUE : WHITE;
                if (picture.at(x, y) != want) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool waitForBox(const Session& session, int left, int row) {
    // Only the column is read: the whole window would slow the polling down.
    const Rect column = {left, 70, 21, 221};
    return waitUntil([&] { return boxOnlyAt(session.grab(column), left, row); });
}

std::string walk(Session& session, Cell* at, const std::vector<Key>& keys,
                 const std::function<bool(const Picture&)>& after) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Cell next = {at->row + keys[i].rowStep, at->column + keys[i].columnStep};
        session.tap(keys[i].keysym);
        const bool last = i + 1 == keys.size();
        const auto arrived = [&](const Picture& p) {
            // The old cell must be clear too, or a picture with the figure still in it would pass;
            // `at` names that cell until the move has shown.
            return last && after ? after(p) : showsFigure(p, next) && !showsFigure(p, *at);
        };
        if (!waitForPicture(session, arrived)) {
            return "move " + std::to_string(i) + " to " + std::to_string(next.row) + "," +
                   std::to_string(next.column) + " did not show";
        }
        *at = next;
    }
    return {};
}

} // namespace e2e

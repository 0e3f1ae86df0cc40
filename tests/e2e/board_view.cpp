/*
 * Recognises the game's screens by counting and comparing pixel colours. The tests on a single
 * picture have no side effects and do not wait; the waiting functions grab fresh pictures from the
 * session and repeat such a test until it holds or time runs out. Walking builds on both: it taps
 * a key, waits for the figure to show in its new cell, and only then goes on. Board places come
 * from the cell size, menu places from the shared menu box.
 */
#include "board_view.h"

namespace e2e {

namespace {

bool contains(const Rect& area, int x, int y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

} // namespace

// Columns run along x and rows along y: row 2, column 3 at size 40 starts at x = 120, y = 80.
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
    // More than an eighth of the cell must be in other colours, so a few stray pixels are no
    // figure: at size 40 that means at least 201 of 1600.
    return figure > size * size / 8;
}

bool showsMarker(const Picture& picture, Cell cell, int size) {
    const Rect area = cellArea(cell, size);
    const int red = countIf(picture, area, [](Color c) { return c == MARKER; });
    // Two opposite corners and more than half the area must be red, which leaves room for
    // something drawn in the middle.
    return picture.at(area.x, area.y) == MARKER &&
           picture.at(area.x + size - 1, area.y + size - 1) == MARKER && red > size * size / 2;
}

bool waitForPicture(const Session& session, const std::function<bool(const Picture&)>& test,
                    Millis timeout) {
    return waitUntil([&] { return test(session.grab()); }, timeout);
}

bool showsBoard(const Picture& picture, const Screen& screen, Cell figure) {
    const int size = screen.cellPixels;
    if (!showsFigure(picture, figure, size)) {
        return false;
    }
    for (const CellFact& fact : screen.cells) {
        const Cell cell = fact.cell;
        const bool underFigure = cell.row == figure.row && cell.column == figure.column;
        // The figure may cover the marker it stands on, so that marker is taken as given. Wall and
        // plain cells get no such allowance: each pixel must match, so a plain cell listed under
        // the figure fails.
        const bool holds = fact.kind == "marker" ? underFigure || showsMarker(picture, cell, size)
                           : fact.kind == "no-marker" ? !showsMarker(picture, cell, size)
                           : fact.kind == "wall"      ? picture.all(cellArea(cell, size), WALL)
                                                      : picture.all(cellArea(cell, size), WHITE);
        if (!holds) {
            return false;
        }
    }
    return true;
}

Rect topRow(int columns) {
    return {0, 0, columns * CELL_PIXELS, CELL_PIXELS};
}

bool showsBanner(const Picture& picture, int columns, const Picture& caption) {
    const Rect strip = topRow(columns);
    const Color ground = bannerGround();
    const int text = countIf(picture, strip, [](Color c) { return c == BANNER_TEXT; });
    const int wall = countIf(picture, strip, [ground](Color c) { return c == ground; });
    int changed = 0;
    for (int y = strip.y; y < strip.y + strip.height; ++y) {
        for (int x = strip.x; x < strip.x + strip.width; ++x) {
            changed += picture.at(x, y) != caption.at(x, y) ? 1 : 0;
        }
    }
    // Letters and ground must add up to the whole strip, so one pixel of a third colour rejects
    // it. The count of changed pixels keeps a caption drawn in the same two colours from passing
    // as the banner.
    return text > 20 && text + wall == strip.width * strip.height && changed > 20;
}

Rect boxInside(int left, int row) {
    const MenuBox& box = menuBox();
    // Rows count from 1. With a pitch of 100, a rise of 60 and a size of 50, row 2's ring starts
    // at y = 140 and its inside at 141, 48 pixels a side.
    return {left + 1, row * box.pitch - box.rise + 1, box.size - 2, box.size - 2};
}

bool showsMenu(const Picture& picture, int left) {
    // Only the box beside row 1 is looked at, so a menu whose selection has moved on does not
    // pass.
    return picture.all(boxInside(left, 1), MENU_BLUE);
}

bool boxOnlyAt(const Picture& picture, int left, int row) {
    const MenuBox& box = menuBox();
    // Each row's place is checked, the empty ones for white, so a box left behind at its old row
    // fails the test.
    for (int r = 1; r <= box.rows; ++r) {
        const Rect ring = {left, r * box.pitch - box.rise, box.size, box.size};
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
    const MenuBox& box = menuBox();
    // Spans the first ring's top to the last one's bottom: three rows, pitch 100 and size 50 give
    // 2 * 100 + 50 = 250 pixels of height.
    const Rect column = {left, box.pitch - box.rise, box.size,
                         (box.rows - 1) * box.pitch + box.size};
    return waitUntil([&] { return boxOnlyAt(session.grab(column), left, row); });
}

// On failure `at` stays at the last cell that showed. With no keys it returns at once and `after`
// is not looked at.
std::string walk(Session& session, Cell* at, const std::vector<Key>& keys,
                 const std::function<bool(const Picture&)>& after) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Cell next = {at->row + keys[i].rowStep, at->column + keys[i].columnStep};
        session.tap(keys[i].keysym);
        const bool last = i + 1 == keys.size();
        const auto arrived = [&](const Picture& p) {
            // The old cell must be empty too, or a picture with the figure still there could count
            // as arrived. When `after` decides the last move, `at` still advances by that key's
            // step.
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

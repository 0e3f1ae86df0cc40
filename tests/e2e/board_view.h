// The game's screens as a window's pixels show them: the figure and the markers on a board, a
// board told by its facts, the menus' selection box, the banner, and walking the figure with
// real keys. The colours and places are the shared list's (screens.h).
#pragma once

#include "harness.h"
#include "screens.h"

#include <X11/keysym.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

inline const Color WALL = shownColour("wall");
inline const Color MARKER = shownColour("marker");
inline const Color MENU_BLUE = shownColour("menu-blue");
inline const Color BANNER_TEXT = bannerLetters();

// Board cells are this many pixels wide unless a large board halves them.
inline const int CELL_PIXELS = boardCellPixels();

Rect cellArea(Cell cell, int size = CELL_PIXELS);

// How many pixels of `area` pass `test`.
int countIf(const Picture& picture, const Rect& area, const std::function<bool(Color)>& test);

// The figure stands there: a good part of the cell is in colours no board uses.
bool showsFigure(const Picture& picture, Cell cell, int size = CELL_PIXELS);
// A red marker square: its ring and most of it red.
bool showsMarker(const Picture& picture, Cell cell, int size = CELL_PIXELS);
// The board `screen`, the figure at `figure`: every fact of its cells holds.
bool showsBoard(const Picture& picture, const Screen& screen, Cell figure);

// Row 0 across `columns` cells, where the caption stands until a banner replaces it.
Rect topRow(int columns);
// A banner over row 0 across `columns` cells: its ground with letters in it and nothing else,
// and not the caption that stood there before.
bool showsBanner(const Picture& picture, int columns, const Picture& caption);

// Waits until a picture of the whole window passes `test`.
bool waitForPicture(const Session& session, const std::function<bool(const Picture&)>& test,
                    Millis timeout = Millis(5000));

// The blue inside of a menu's selection box beside `row` in the column whose left edge is `left`,
// within its one-pixel white ring. Chinese screens put the column at 500, English ones at 1000.
Rect boxInside(int left, int row);
// A menu with its box beside the first row.
bool showsMenu(const Picture& picture, int left);
// The box stands beside `row` and nowhere else in its column: its inside blue, its ring and the
// other two places white.
bool boxOnlyAt(const Picture& picture, int left, int row);
bool waitForBox(const Session& session, int left, int row);

// A key and the step it moves the figure.
struct Key {
    unsigned long keysym;
    int rowStep;
    int columnStep;
};
constexpr Key W = {XK_w, -1, 0};
constexpr Key A = {XK_a, 0, -1};
constexpr Key S = {XK_s, 1, 0};
constexpr Key D = {XK_d, 0, 1};
constexpr Key UP = {XK_Up, -1, 0};
constexpr Key LEFT = {XK_Left, 0, -1};
constexpr Key DOWN = {XK_Down, 1, 0};
constexpr Key RIGHT = {XK_Right, 0, 1};

// Taps each key once its previous move shows, so no tap merges with the next of its key, and
// moves `at` along. `after` may name the screen the last move leads to instead of the figure's
// next cell. Empty when every move showed; otherwise which move did not.
std::string walk(Session& session, Cell* at, const std::vector<Key>& keys,
                 const std::function<bool(const Picture&)>& after = {});

} // namespace e2e

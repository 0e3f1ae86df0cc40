// What tells the game's screens apart in their pixels, read from the list both end-to-end
// harnesses share (tests/scenarios/screens.txt, which says what each fact means).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// Packed like the game's colours: 0x00BBGGRR, red in the lowest byte.
using Color = std::uint32_t;

struct Cell {
    int row;
    int column;
};

// A fact of a board's cell: "marker", "no-marker", "wall" or "floor".
struct CellFact {
    std::string kind;
    Cell cell;
};

struct Screen {
    std::string name;
    int cellPixels;
    std::vector<CellFact> cells;
};

struct MenuBox {
    int size;
    int pitch;
    int rise;
    int rows;
};

struct MazeSize {
    int side;
    int cellPixels;
};

// The colour named so in the list; throws for a name it does not have.
Color shownColour(const std::string& name);
// A board's cells unless its screen says otherwise.
int boardCellPixels();
const MenuBox& menuBox();
// Where the box stands on the screens `state` names ("box", "settings").
int boxColumn(const std::string& state);
// The banner's ground and letters.
Color bannerGround();
Color bannerLetters();
// The random maze of the settings' size index.
MazeSize mazeSize(int sizeIndex);
// The board named so, or nullptr.
const Screen* findScreen(const std::string& name);

} // namespace e2e

// The way through a maze of square cells from one cell to another, found breadth first: on the
// board the end-to-end tests read off the screen, and in the map the game's own tests generate.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace maze {

struct Move {
    int rowStep;
    int columnStep;
};
// The moves a way is made of, by their index: down, up, left, right.
constexpr Move MOVES[4] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};

struct Place {
    int row;
    int column;
};

// The moves (indices into MOVES) from `from` to `to` over the cells of a `rows` × `columns`
// grid that `open` lets through, none past its edge; nullopt when there is no way.
inline std::optional<std::vector<int>>
wayThrough(int rows, int columns, const std::function<bool(int, int)>& open, Place from, Place to) {
    const auto at = [columns](int row, int column) { return row * columns + column; };
    constexpr int START = 4;
    std::vector<int> cameBy(static_cast<std::size_t>(rows) * columns, -1);
    cameBy[at(from.row, from.column)] = START;
    std::deque<Place> reached{from};
    while (!reached.empty()) {
        const Place cell = reached.front();
        reached.pop_front();
        for (int m = 0; m < 4; ++m) {
            const Place next{cell.row + MOVES[m].rowStep, cell.column + MOVES[m].columnStep};
            if (next.row >= 0 && next.column >= 0 && next.row < rows && next.column < columns &&
                cameBy[at(next.row, next.column)] < 0 && open(next.row, next.column)) {
                cameBy[at(next.row, next.column)] = m;
                reached.push_back(next);
            }
        }
    }
    if (cameBy[at(to.row, to.column)] < 0) {
        return std::nullopt;
    }
    std::vector<int> back;
    for (Place cell = to; cell.row != from.row || cell.column != from.column;) {
        const int m = cameBy[at(cell.row, cell.column)];
        back.push_back(m);
        cell = {cell.row - MOVES[m].rowStep, cell.column - MOVES[m].columnStep};
    }
    return std::vector<int>(back.rbegin(), back.rend());
}

} // namespace maze

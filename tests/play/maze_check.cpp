// Generates many mazes of every size from different seeds and verifies each one: walls on the
// border ring and the pillars, floor in every room, 2k^2 - 1 floor cells joined as a tree, and
// nothing written outside the board's block. Prints the time per maze of each size.
// Usage: maze_check [mazes per size]; exits 1 on the first size that fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "play/generator.h"
#include "shell/settings.h"

// The generator's two inputs, owned here instead of by the game.
int mapSizeIndex = 0;

namespace {

std::mt19937 engine;

} // namespace

int nextRandom() {
    return static_cast<int>(engine() >> 17);
} // 0..32767, like the game's

namespace {

constexpr char UNTOUCHED = '?';

bool isFloor(int row, int column) {
    return randomMazeMap[row][column] == ' ';
}

// The first fault of the maze just generated, or an empty text.
std::string fault(const GeneratedMaze& maze, int size) {
    const int last = size + 1;
    if (maze.start != GridPos{1, 1} || maze.resetPoint != GridPos{1, 1} ||
        maze.exit != GridPos{size, size} || maze.lastRow != last || maze.lastColumn != last) {
        return "wrong start, reset point, exit or extent";
    }
    if (!frontier.empty()) {
        return "frontier not empty";
    }
    int floorCells = 0;
    int joins = 0; // pairs of floor cells side by side
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < MAP_COLUMNS; ++c) {
            const char cell = randomMazeMap[r][c];
            if (r > last || c > last) {
                if (cell != UNTOUCHED) {
                    return "wrote outside the board at " + std::to_string(r) + "," +
                           std::to_string(c);
                }
                continue;
            }
            if (cell != '#' && cell != ' ') {
                return "cell neither wall nor floor";
            }
            const bool ring = r == 0 || c == 0 || r == last || c == last;
            if ((ring || (r % 2 == 0 && c % 2 == 0)) && cell != '#') {
                return "ring or pillar open at " + std::to_string(r) + "," + std::to_string(c);
            }
            if (r % 2 == 1 && c % 2 == 1 && !ring && cell != ' ') {
                return "room closed at " + std::to_string(r) + "," + std::to_string(c);
            }
            if (cell == ' ') {
                ++floorCells;
                joins += (isFloor(r + 1, c) ? 1 : 0) + (isFloor(r, c + 1) ? 1 : 0);
            }
        }
    }
    const int rooms = (size + 1) / 2;
    if (floorCells != 2 * rooms * rooms - 1) {
        return "floor cells " + std::to_string(floorCells);
    }

    // Connected, with one join fewer than cells: a tree.
    std::vector<char> seen(MAP_ROWS * MAP_COLUMNS, 0);
    std::vector<GridPos> open{{1, 1}};
    seen[MAP_COLUMNS + 1] = 1;
    int reached = 0;
    while (!open.empty()) {
        const GridPos cell = open.back();
        open.pop_back();
        ++reached;
        const GridPos next[] = {{cell.row + 1, cell.column},
                                {cell.row - 1, cell.column},
                                {cell.row, cell.column + 1},
                                {cell.row, cell.column - 1}};
        for (const GridPos& n : next) {
            if (isFloor(n.row, n.column) && !seen[n.row * MAP_COLUMNS + n.column]) {
                seen[n.row * MAP_COLUMNS + n.column] = 1;
                open.push_back(n);
            }
        }
    }
    if (reached != floorCells) {
        return "floor not connected";
    }
    if (joins != floorCells - 1) {
        return "floor holds a loop";
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    const int mazes = argc > 1 ? std::atoi(argv[1]) : 200;
    if (mazes < 1) {
        std::fprintf(stderr, "usage: maze_check [mazes per size]\n");
        return 2;
    }
    bool failed = false;
    for (int index = 0; index <= 5; ++index) {
        mapSizeIndex = index;
        const int size = mazeSize();
        std::chrono::steady_clock::duration spent{};
        for (int seed = 1; seed <= mazes; ++seed) {
            engine.seed(seed * 7919u + index);
            for (auto& row : randomMazeMap) {
                for (char& cell : row) {
                    cell = UNTOUCHED;
                }
            }
            const auto begin = std::chrono::steady_clock::now();
            const GeneratedMaze maze = generateMaze();
            spent += std::chrono::steady_clock::now() - begin;
            const std::string problem = fault(maze, size);
            if (!problem.empty()) {
                std::printf("size %d, seed %d: %s\n", size, seed, problem.c_str());
                failed = true;
                break;
            }
        }
        const double micros =
            std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(mazes);
        std::printf("size %2d: %d mazes %s, %.1f us per maze\n", size, mazes,
                    failed ? "FAILED" : "good", micros);
        if (failed) {
            return 1;
        }
    }
    return 0;
}

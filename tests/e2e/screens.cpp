/*
 * Reads the shared list of screen facts into one table and answers every lookup from it. The first
 * lookup reads the whole list: the first word of each line picks the kind of fact, and `readFact`
 * stores the rest. The order of lines matters in two places: a screen takes the default cell size
 * read so far, and a cell fact belongs to the latest screen above it. A line that cannot be read
 * as its kind throws with its number.
 */
#include "screens.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// Colours, columns and mazes are kept by key, so a repeated one replaces the earlier. The cell
// size and the box stay zero when the list does not give them.
struct Facts {
    std::map<std::string, Color> colours;
    int cellPixels = 0;
    MenuBox box{};
    std::map<std::string, int> columns;
    std::string bannerGround;
    std::string bannerLetters;
    std::map<int, MazeSize> mazes;
    std::vector<Screen> screens;
};

[[noreturn]] void malformed(int line, const std::string& what) {
    throw std::runtime_error(WARRENS_SCREENS ":" + std::to_string(line) + ": " + what);
}

// Reads `names` in turn, each a word the line must have there followed by a number.
std::vector<int> numbersAfter(std::istringstream& in, const std::vector<std::string>& names,
                              int line) {
    // The order is fixed: with the names "side" and "cells", "side 39 cells 20" gives {39, 20},
    // while the same pairs swapped are malformed.
    std::vector<int> numbers;
    for (const std::string& name : names) {
        std::string word;
        int number = 0;
        if (!(in >> word >> number) || word != name) {
            malformed(line, "no " + name + " <number>");
        }
        numbers.push_back(number);
    }
    return numbers;
}

void readFact(const std::string& kind, std::istringstream& in, int line, Facts* facts) {
    if (kind == "colour") {
        std::string name;
        int r = 0, g = 0, b = 0;
        if (!(in >> name >> r >> g >> b)) {
            malformed(line, "not colour <name> <red> <green> <blue>");
        }
        // Red goes lowest: 1 2 3 becomes 0x030201.
        facts->colours[name] =
            static_cast<Color>(r) | static_cast<Color>(g) << 8 | static_cast<Color>(b) << 16;
    } else if (kind == "cells") {
        if (!(in >> facts->cellPixels)) {
            malformed(line, "not cells <pixels>");
        }
    } else if (kind == "box") {
        const auto n = numbersAfter(in, {"size", "pitch", "rise", "rows"}, line);
        // `numbersAfter` returns as many numbers as it was given names, here in the order of
        // MenuBox's fields.
        facts->box = {n[0], n[1], n[2], n[3]};
    } else if (kind == "column") {
        std::string state;
        int x = 0;
        if (!(in >> state >> x)) {
            malformed(line, "not column <state> <x>");
        }
        facts->columns[state] = x;
    } else if (kind == "banner") {
        if (!(in >> facts->bannerGround >> facts->bannerLetters)) {
            malformed(line, "not banner <ground> <letters>");
        }
    } else if (kind == "maze") {
        int index = 0;
        if (!(in >> index)) {
            malformed(line, "no size index");
        }
        const auto n = numbersAfter(in, {"side", "cells"}, line);
        facts->mazes[index] = {n[0], n[1]};
    } else if (kind == "screen") {
        // The default is copied now, so a "cells" line further down does not change this screen.
        Screen screen{"", facts->cellPixels, {}};
        for (std::string word; in >> word;) {
            // "screen level 7 cells 20" gives the name "level 7" and 20 pixels; "cells" itself can
            // therefore never be part of a name.
            if (word == "cells" && !(in >> screen.cellPixels)) {
                malformed(line, "no cells <pixels>");
            }
            if (word != "cells") {
                // Joined by single spaces, just as `readState` builds a step's board, so the two
                // compare equal however the list spaces its words.
                screen.name += (screen.name.empty() ? "" : " ") + word;
            }
        }
        facts->screens.push_back(screen);
    } else if (kind == "marker" || kind == "no-marker" || kind == "wall" || kind == "floor") {
        CellFact fact{kind, {}};
        // A cell fact above the first screen has nothing to belong to and is malformed, even with
        // both numbers there.
        if (facts->screens.empty() || !(in >> fact.cell.row >> fact.cell.column)) {
            malformed(line, "not " + kind + " <row> <column> of a screen");
        }
        facts->screens.back().cells.push_back(fact);
    } else {
        malformed(line, "no such fact: " + kind);
    }
}

Facts readFacts() {
    std::ifstream in(WARRENS_SCREENS);
    if (!in) {
        throw std::runtime_error("cannot read " WARRENS_SCREENS);
    }
    Facts facts;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines are counted as well, so that messages give the line's true place
        // in the list.
        ++number;
        std::istringstream words(line);
        std::string kind;
        // A blank line yields no word and is skipped; `kind` is not empty once the read succeeds,
        // so its first character exists.
        if (words >> kind && kind[0] != '#') {
            readFact(kind, words, number, &facts);
        }
    }
    return facts;
}

const Facts& facts() {
    // Read once, on the first call, and kept until the program ends, so references and pointers
    // into it stay valid. If reading throws, the next call tries again.
    static const Facts read = readFacts();
    return read;
}

// The list's entry for `key`; throws, naming `what`, when it has none.
template <typename Key, typename Value>
const Value& entry(const std::map<Key, Value>& entries, const Key& key, const std::string& what) {
    const auto found = entries.find(key);
    if (found == entries.end()) {
        throw std::runtime_error("no " + what + " in " WARRENS_SCREENS);
    }
    return found->second;
}

} // namespace

Color shownColour(const std::string& name) {
    return entry(facts().colours, name, "colour " + name);
}

int boardCellPixels() {
    return facts().cellPixels;
}

const MenuBox& menuBox() {
    return facts().box;
}

int boxColumn(const std::string& state) {
    return entry(facts().columns, state, "column for " + state);
}

Color bannerGround() {
    // The banner holds colour names that are looked up only here, so its line may stand above the
    // colours it uses.
    return shownColour(facts().bannerGround);
}

Color bannerLetters() {
    return shownColour(facts().bannerLetters);
}

MazeSize mazeSize(int sizeIndex) {
    return entry(facts().mazes, sizeIndex, "maze " + std::to_string(sizeIndex));
}

const Screen* findScreen(const std::string& name) {
    for (const Screen& screen : facts().screens) {
        // The name must match whole, and the first of several equal ones wins. The pointer is into
        // the shared table, so the caller must not free it.
        if (screen.name == name) {
            return &screen;
        }
    }
    return nullptr;
}

} // namespace e2e

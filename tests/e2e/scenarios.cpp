/*
 * Turns the shared list of scenarios into steps and plays those whose states are menu boxes. Each
 * call of `scenario` reads the list afresh and keeps the lines under one name; `playBoxSteps` then
 * taps each step's keys through `keysymOf` and waits for the box at the place `boxColumn` and the
 * step's row give. A box that does not show comes back as a message, while a bad list, an unknown
 * key or a missing column throws.
 */
#include "scenarios.h"

#include <X11/Xlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// Carriage returns go too, so a list with CRLF line ends reads the same.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> found;
    for (std::string word; in >> word;) {
        found.push_back(word);
    }
    return found;
}

// A state's words: its name first, then numbers, with words such as "at" between them to read by.
void readState(const std::string& text, ScenarioStep* step) {
    const auto parts = words(text);
    if (parts.empty()) {
        throw std::runtime_error("no state");
    }
    step->state = parts[0];
    // "level 3 at 1 2" gives the board "level 3" and the values 3, 1, 2; without an "at" the whole
    // text is the board.
    for (std::size_t i = 0; i < parts.size() && parts[i] != "at"; ++i) {
        step->board += (i == 0 ? "" : " ") + parts[i];
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Only words made wholly of digits count, so a signed number is passed over like any other
        // word.
        if (parts[i].find_first_not_of("0123456789") == std::string::npos) {
            step->values.push_back(std::stoi(parts[i]));
        }
    }
}

} // namespace

std::vector<ScenarioStep> scenario(const std::string& name) {
    std::ifstream in(WARRENS_SCENARIOS);
    if (!in) {
        throw std::runtime_error("cannot read " WARRENS_SCENARIOS);
    }
    std::vector<ScenarioStep> steps;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = trimmed(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto colon = line.find(':');
        const auto arrow = line.find("->");
        // Checked before the name, so a malformed line stops the reading even when it belongs to
        // another scenario.
        if (colon == std::string::npos || arrow == std::string::npos || arrow < colon) {
            throw std::runtime_error(WARRENS_SCENARIOS ":" + std::to_string(number) +
                                     ": not <scenario>: <keys> -> <state>");
        }
        if (trimmed(line.substr(0, colon)) != name) {
            continue;
        }
        ScenarioStep step;
        // In "m: s -> box 2" the colon is at 1 and the arrow at 5, which leaves the three
        // characters " s ". Nothing between them gives a step without keys.
        step.keys = words(line.substr(colon + 1, arrow - colon - 1));
        readState(line.substr(arrow + 2), &step);
        step.line = number;
        steps.push_back(step);
    }
    if (steps.empty()) {
        throw std::runtime_error("no scenario \"" + name + "\" in " WARRENS_SCENARIOS);
    }
    return steps;
}

std::string playBoxSteps(Session& session, const std::string& name) {
    // Where the box stood last, which tells whether the next step will move it.
    int left = boxColumn("box");
    int row = 1;
    for (const ScenarioStep& step : scenario(name)) {
        const std::string where = "the step on line " + std::to_string(step.line);
        if ((step.state != "box" && step.state != "settings") || step.values.size() != 1) {
            return where + ": not the box of a menu";
        }
        for (const std::string& key : step.keys) {
            session.tap(keysymOf(key));
        }
        const int newLeft = boxColumn(step.state);
        // A key that leaves the box where it is shows nothing to wait for; a next key in the same
        // frame would be taken with it, in the game's order rather than the one typed.
        if (newLeft == left && step.values[0] == row) {
            std::this_thread::sleep_for(Millis(500));
        }
        left = newLeft;
        row = step.values[0];
        if (!waitForBox(session, left, row)) {
            return where + ": no box beside row " + std::to_string(row) + " at x " +
                   std::to_string(left);
        }
    }
    return {};
}

unsigned long keysymOf(const std::string& name) {
    const KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym == NoSymbol) {
        throw std::runtime_error("no key " + name);
    }
    return keysym;
}

bool moveOf(const std::string& name, Key* key) {
    for (const Key& move : {W, A, S, D, UP, LEFT, DOWN, RIGHT}) {
        // Compared by keysym, so a name X does not know throws instead of giving false. `key` is
        // left untouched when nothing matches.
        if (move.keysym == keysymOf(name)) {
            *key = move;
            return true;
        }
    }
    return false;
}

} // namespace e2e

// The scenarios both end-to-end harnesses play, read from their shared list: each step's keys by
// name and the state it leads to.
#pragma once

#include "board_view.h"

#include <string>
#include <vector>

namespace e2e {

struct ScenarioStep {
    std::vector<std::string> keys;
    // The state's name, and its numbers in the order the list gives them.
    std::string state;
    std::vector<int> values;
    // The words before "at", which name a board's screen where the state is a board's.
    std::string board;
    // Where in the list, for messages.
    int line;
};

// The steps of `name` in the shared list, in order; throws if the list cannot be read, a line is
// malformed or no step has that name.
std::vector<ScenarioStep> scenario(const std::string& name);

// Plays the shared scenario `name`, whose states are menus' boxes, from a menu with its box
// beside the first row. Empty when every step showed; otherwise which did not.
std::string playBoxSteps(Session& session, const std::string& name);

// The keysym of a key named as the list names it; throws for a name X does not know.
unsigned long keysymOf(const std::string& name);
// The figure's move for a key, or false when the key moves nothing.
bool moveOf(const std::string& name, Key* key);

} // namespace e2e

#include "play/movement.h"

#include "platform/services.h"

namespace {

struct Direction {
    int firstKey;
    int secondKey;
    int rowStep;
    int columnStep;
};

// The order in which a pass tries them decides which of several taps acts.
constexpr Direction DIRECTIONS[] = {
    {KEY_S, KEY_DOWN, +1, 0},
    {KEY_W, KEY_UP, -1, 0},
    {KEY_A, KEY_LEFT, 0, -1},
    {KEY_D, KEY_RIGHT, 0, +1},
};

void moveTo(GridPos* position, GridPos target) {
    eraseCell(*position);
    *position = target;
    drawSprite(*position);
}

} // namespace

bool stepPlayer(const MazeMap& map, GridPos* position, const GridPos* resetPoint, int leaveKey) {
    for (const Direction& direction : DIRECTIONS) {
        // The second key is left pending when the first one acts.
        if (!keyTapped(direction.firstKey) && !keyTapped(direction.secondKey)) {
            continue;
        }
        GridPos target{position->row + direction.rowStep, position->column + direction.columnStep};
        // The border rule keeps the target inside the map: the loop ends on a border exit.
        if (map[target.row][target.column] == '#') {
            continue;
        }
        moveTo(position, target);
        return false;
    }
    if (resetPoint != nullptr && keyTapped(KEY_R)) {
        moveTo(position, *resetPoint);
        return false;
    }
    return keyTapped(leaveKey);
}

#include "platform/music_room.h"

namespace {

const std::size_t COMB_LENGTHS[] = {1557, 1617, 1491, 1422, 1277, 1356};
const std::size_t ALLPASS_LENGTHS[] = {556, 441, 341};

double combProcess(Comb& comb, double in) {
    constexpr double FEEDBACK = 0.80, DAMP = 0.30;
    const double out = comb.line[comb.at];
    comb.stored = out * (1 - DAMP) + comb.stored * DAMP;
    comb.line[comb.at] = in + comb.stored * FEEDBACK;
    comb.at = comb.at + 1 == comb.line.size() ? 0 : comb.at + 1;
    return out;
}

double allpassProcess(Allpass& allpass, double in) {
    const double delayed = allpass.line[allpass.at];
    allpass.line[allpass.at] = in + delayed * 0.5;
    allpass.at = allpass.at + 1 == allpass.line.size() ? 0 : allpass.at + 1;
    return delayed - in * 0.5;
}

// One channel of the room: parallel combs into allpasses, lengths offset per channel so the
// two sides differ and the sound opens up.
void makeRoom(Room& room, std::size_t spread) {
    for (std::size_t i = 0; i < room.combs.size(); ++i) {
        room.combs[i] = {std::vector<double>(COMB_LENGTHS[i] + spread), 0, 0};
    }
    for (std::size_t i = 0; i < room.allpasses.size(); ++i) {
        room.allpasses[i] = {std::vector<double>(ALLPASS_LENGTHS[i] + spread / 2), 0};
    }
}

double roomProcess(Room& room, double in) {
    double sum = 0;
    for (Comb& comb : room.combs) {
        sum += combProcess(comb, in);
    }
    sum /= static_cast<double>(room.combs.size());
    for (Allpass& allpass : room.allpasses) {
        sum = allpassProcess(allpass, sum);
    }
    return sum;
}

} // namespace

void startRoom(Performance& performance) {
    makeRoom(performance.roomLeft, 0);
    makeRoom(performance.roomRight, 23);
}

// A ping-pong echo and a small room on what the notes send them.
void addEchoAndRoom(Performance& p, double* dryLeft, double* dryRight, const double* sendLeft,
                    const double* sendRight, std::size_t frames) {
    const double ECHO_FEEDBACK = 0.38, ECHO_LEVEL = 0.20, ROOM_LEVEL = 0.55;
    for (std::size_t j = 0; j < frames; ++j) {
        const double heardLeft = p.echoLeft[p.echoAt], heardRight = p.echoRight[p.echoAt];
        // Each side's echo feeds the other: the repeats bounce left and right.
        p.echoLeft[p.echoAt] = sendLeft[j] + heardRight * ECHO_FEEDBACK;
        p.echoRight[p.echoAt] = sendRight[j] + heardLeft * ECHO_FEEDBACK;
        p.echoAt = p.echoAt + 1 == p.echoLeft.size() ? 0 : p.echoAt + 1;
        dryLeft[j] += heardLeft * ECHO_LEVEL +
                      roomProcess(p.roomLeft, sendLeft[j] + heardLeft * 0.5) * ROOM_LEVEL;
        dryRight[j] += heardRight * ECHO_LEVEL +
                       roomProcess(p.roomRight, sendRight[j] + heardRight * 0.5) * ROOM_LEVEL;
    }
}

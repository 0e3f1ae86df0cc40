// A look at a Wayland compositor before SDL starts on it: SDL 2.26 crashes on one without a
// keyboard seat, and its own failure to connect leaves a stray line from libwayland.
#pragma once

#include <string>

// Why the game cannot run on the Wayland display that WAYLAND_DISPLAY names (or the default
// one); empty when it can be reached and offers a keyboard.
std::string waylandProblem();

// From now on libwayland's own messages are dropped (true) or printed (false).
void muteWaylandLog(bool mute);

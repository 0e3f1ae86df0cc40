// The music's echo and room: what the notes send them, played back between the notes and around
// them. Part of the synthesiser (music_synth.cpp), as plain in its arithmetic.
#pragma once

#include "platform/music_synth.h"

// Empties the echo and the room, as at the first start.
void startRoom(Performance& performance);

// Adds to the dry mix the echo and the room of what was sent to them, frame by frame.
void addEchoAndRoom(Performance& p, double* dryLeft, double* dryRight, const double* sendLeft,
                    const double* sendRight, std::size_t frames);

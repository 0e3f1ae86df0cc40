// The desktop editions' music: the piece the program carries, handed to the front end's player.
// (The browser's worker carries the piece itself.)
#pragma once

#include "platform/music_synth.h"

// The front end's player: plays `piece`, which must outlive the playing, from its beginning,
// looped without end, and returns at once.
void startMusicWith(const Piece& piece);

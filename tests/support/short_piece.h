// A short piece for the music players' tests, a quarter of a second a round, that sounds from its
// first frame: the same on every edition's player.
#pragma once

#include "platform/music_synth.h"

inline Piece shortPiece() {
    Piece piece;
    piece.frames = 11025;
    piece.echoFrames = 2000;
    piece.scale = 20000;
    piece.voices = {{3, 0.6, 0.2}, {1, 0.3, -0.2}};
    piece.notes = {{0, 0.1, 0, 0, 1, {69, 0, 0, 0}},
                   {0, 0.2, 1, 0, 2, {57, 64, 0, 0}},
                   {6000, 0.1, 0, 2, 1, {76, 0, 0, 0}}};
    return piece;
}

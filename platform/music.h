// The music player behind startMusic and stopMusic.
#pragma once

#include <cstddef>
#include <span>

// The sample bytes of a RIFF WAVE file in the one format the player takes (PCM, 2 channels,
// 44,100 Hz, 16 bits), whole frames only; empty for anything else.
std::span<const std::byte> waveSamples(std::span<const std::byte> file);

// startMusic with the samples given, which must outlive the playing.
void startMusicFrom(std::span<const std::byte> samples);

// The music player on SDL's audio, behind startMusic and stopMusic.
#pragma once

#include <cstddef>
#include <span>

// startMusic with the samples given, which must outlive the playing.
void startMusicFrom(std::span<const std::byte> samples);

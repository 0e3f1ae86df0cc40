// The carried music's one format, and finding its samples in a RIFF WAVE file.
#pragma once

#include <cstddef>
#include <span>

constexpr int SAMPLE_RATE = 44100;
constexpr int CHANNELS = 2;
constexpr int BITS = 16;
constexpr std::size_t FRAME_BYTES = CHANNELS * BITS / 8;

// The sample bytes of a RIFF WAVE file in the one format the player takes (PCM, 2 channels,
// 44,100 Hz, 16 bits), whole frames only; empty for anything else.
std::span<const std::byte> waveSamples(std::span<const std::byte> file);

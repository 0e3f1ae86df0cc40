// The head of a wave of the synthesiser's samples, 16-bit PCM at its rate and channels: what the
// browser's music worker reads their format from, and what a copy of the piece to listen to
// opens with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/music_synth.h"

constexpr std::size_t WAVE_HEAD_BYTES = 44;
// The length of a stream's samples, and so of its RIFF chunk: open, all ones.
constexpr std::uint32_t OPEN_LENGTH = 0xFFFFFFFFu;

// "RIFF", "WAVE", the "fmt " chunk and the start of the "data" chunk of `dataBytes` bytes.
constexpr std::array<unsigned char, WAVE_HEAD_BYTES> waveHead(std::uint32_t dataBytes) {
    std::array<unsigned char, WAVE_HEAD_BYTES> head{};
    std::size_t at = 0;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            head[at++] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    const auto name = [&](const char(&letters)[5]) {
        for (int i = 0; i < 4; ++i) {
            head[at++] = static_cast<unsigned char>(letters[i]);
        }
    };
    name("RIFF");
    put(dataBytes == OPEN_LENGTH ? OPEN_LENGTH : 36 + dataBytes, 4);
    name("WAVE");
    name("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(CHANNELS, 2);
    put(SAMPLE_RATE, 4);
    put(SAMPLE_RATE * FRAME_BYTES, 4);
    put(FRAME_BYTES, 2);
    put(16, 2); // bits a sample
    name("data");
    put(dataBytes, 4);
    return head;
}

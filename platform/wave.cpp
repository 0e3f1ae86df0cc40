/*
 * Walks the chunks of a RIFF WAVE file held in memory and returns a view into the caller's bytes,
 * so the result lives only as long as they do. The format chunk must match the player's constants
 * before the data chunk is accepted.
 */
#include "platform/wave.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint16_t FORMAT_PCM = 1;

// Starts at the highest byte and shifts down: 44 AC 00 00 gives 0xAC44, 44100. The caller checks
// the range.
std::uint32_t readLittle(std::span<const std::byte> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value =
            value << 8 | std::to_integer<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

bool hasTag(std::span<const std::byte> bytes, std::size_t at, const char* tag) {
    return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

} // namespace

std::span<const std::byte> waveSamples(std::span<const std::byte> file) {
    constexpr std::size_t HEADER = 12, CHUNK_HEADER = 8, FORMAT_SIZE = 16;
    if (file.size() < HEADER || !hasTag(file, 0, "RIFF") || !hasTag(file, 8, "WAVE")) {
        return {};
    }
    bool formatFound = false;
    std::size_t at = HEADER;
    // Needs `at` within the file, or the unsigned subtraction would wrap.
    while (file.size() - at >= CHUNK_HEADER) {
        std::size_t size = readLittle(file, at + 4, 4);
        std::size_t body = at + CHUNK_HEADER;
        std::size_t available = file.size() - body;
        if (hasTag(file, at, "fmt ")) {
            if (size < FORMAT_SIZE || available < FORMAT_SIZE ||
                readLittle(file, body, 2) != FORMAT_PCM ||
                readLittle(file, body + 2, 2) != CHANNELS ||
                readLittle(file, body + 4, 4) != SAMPLE_RATE ||
                readLittle(file, body + 12, 2) != FRAME_BYTES ||
                readLittle(file, body + 14, 2) != BITS) {
                return {};
            }
            formatFound = true;
        } else if (hasTag(file, at, "data")) {
            if (!formatFound) {
                return {};
            }
            // A data size past the end of the file (as streaming writers leave it) means
            // "up to the end"; a broken last frame is dropped.
            std::size_t length = std::min(size, available);
            // With 4-byte frames, 10 bytes yield 8.
            return file.subspan(body, length - length % FRAME_BYTES);
        }
        if (size > available) {
            return {};
        }
        // Chunks are padded to even length: size 5 advances 6. A missing final pad byte leaves
        // `at` one past the end, caught below.
        at = body + size + size % 2;
        if (at > file.size()) {
            return {};
        }
    }
    return {};
}

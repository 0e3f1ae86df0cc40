// The music's synthesiser for the page's worker (site/music-worker.js), with the compiled piece
// inside: the same one as the desktop editions carry and play, block by block as it plays. Its
// blocks are the samples of a wave without end, whose head tells the worker their format.
#include <emscripten.h>

#include <array>
#include <vector>

#include "platform/music_synth.h"
#include "platform/wave_head.h"

namespace {

const unsigned char PIECE[] = {
#include "theme_piece.inc"
};

Piece piece;
bool pieceGood = false;
Performance* performance = nullptr;
std::vector<std::int16_t> block;

constexpr auto WAVE_HEAD = waveHead(OPEN_LENGTH);

} // namespace

extern "C" {

// The head of the wave whose samples musicRender makes, and its length in bytes.
EMSCRIPTEN_KEEPALIVE const unsigned char* musicWaveHead() {
    return WAVE_HEAD.data();
}

EMSCRIPTEN_KEEPALIVE int musicWaveHeadBytes() {
    return static_cast<int>(WAVE_HEAD.size());
}

// From the beginning of the piece; 0 if the carried piece cannot be read.
EMSCRIPTEN_KEEPALIVE int musicStart() {
    static const bool read = [] {
        pieceGood = readPiece({reinterpret_cast<const std::byte*>(PIECE), sizeof PIECE}, piece);
        return true;
    }();
    (void)read;
    if (!pieceGood) {
        return 0;
    }
    if (performance == nullptr) {
        performance = new Performance;
    }
    startPerformance(*performance, piece);
    return 1;
}

// The next `frames` frames, their channels interleaved, valid until the next call.
EMSCRIPTEN_KEEPALIVE const std::int16_t* musicRender(int frames) {
    block.assign(CHANNELS * static_cast<std::size_t>(frames), 0);
    if (performance != nullptr) {
        perform(*performance, block);
    }
    return block.data();
}

// The digest of the first `seconds` of the piece, in two halves (for the tests).
EMSCRIPTEN_KEEPALIVE unsigned musicDigestHalf(double seconds, int high) {
    musicStart();
    const std::uint64_t digest =
        pieceDigest(piece, static_cast<std::uint64_t>(seconds * SAMPLE_RATE));
    return static_cast<unsigned>(high != 0 ? digest >> 32 : digest & 0xFFFFFFFFu);
}
}

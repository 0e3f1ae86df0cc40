// Build-time tool: reads a score and compiles it into the piece that every edition carries and
// plays with the one synthesiser (platform/music_synth.cpp), found loud enough to use the
// range without clipping. A score that does not hold together stops the build with the line
// at fault.
// Usage: render_music <score> <out.piece>
//        render_music --wave <score> <out.wav> [seconds]   (to listen to; a round by default)
//        render_music --digest <score> <seconds>           (what the editions' tests compare)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/music_synth.h"
#include "platform/wave_head.h"
#include "tools/score.h"

namespace {

// Peak level of the finished mix: headroom below full scale.
constexpr double PEAK = 0.84;
// The loudest moment is looked for over a round and as much again as the echo and the room
// carry into the next.
constexpr int AFTER_ROUND_SECONDS = 10;

void findScale(Piece& piece) {
    // On the heap: a performance holds the notes that sound, too many for a small stack.
    const auto held = std::make_unique<Performance>();
    Performance& performance = *held;
    startPerformance(performance, piece);
    const std::uint64_t frames =
        std::uint64_t{piece.frames} + AFTER_ROUND_SECONDS * std::uint64_t{SAMPLE_RATE};
    std::vector<double> left(4096), right(4096);
    double peak = 0;
    for (std::uint64_t done = 0; done < frames; done += left.size()) {
        performMix(performance, left, right);
        for (std::size_t i = 0; i < left.size(); ++i) {
            peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        }
    }
    if (!(peak > 0)) {
        throw ScoreError("the score is silent");
    }
    piece.scale = PEAK * 32767 / peak;
}

void writeWave(const Piece& piece, const std::string& path, double seconds) {
    const auto frames = static_cast<std::uint32_t>(seconds * SAMPLE_RATE);
    std::ofstream out(path, std::ios::binary);
    const auto head = waveHead(frames * FRAME_BYTES);
    out.write(reinterpret_cast<const char*>(head.data()), head.size());
    // On the heap: a performance holds the notes that sound, too many for a small stack.
    const auto held = std::make_unique<Performance>();
    Performance& performance = *held;
    startPerformance(performance, piece);
    std::vector<std::int16_t> block(8192);
    for (std::uint32_t done = 0; done < frames; done += 4096) {
        const std::uint32_t now = std::min<std::uint32_t>(4096, frames - done);
        perform(performance, {block.data(), now * 2});
        out.write(reinterpret_cast<const char*>(block.data()), now * 4);
    }
    if (!out) {
        throw ScoreError(path + ": cannot be written");
    }
}

// The score at `path`, compiled and found its level; what is wrong names the file.
Piece compileFile(const std::string& path) {
    Score score = readScore(path);
    try {
        Piece piece = compileScore(score);
        findScale(piece);
        return piece;
    } catch (const ScoreError& error) {
        throw ScoreError(path + ": " + error.what());
    }
}

int run(const std::vector<std::string>& args) {
    if (args.size() == 2) {
        const Piece piece = compileFile(args[0]);
        const std::vector<std::byte> bytes = writePiece(piece);
        std::ofstream out(args[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw ScoreError(args[1] + ": cannot be written");
        }
        return 0;
    }
    if (args.size() >= 3 && args[0] == "--wave") {
        const Piece piece = compileFile(args[1]);
        const double seconds =
            args.size() > 3 ? std::stod(args[3]) : static_cast<double>(piece.frames) / SAMPLE_RATE;
        writeWave(piece, args[2], seconds);
        return 0;
    }
    if (args.size() == 3 && args[0] == "--digest") {
        const Piece piece = compileFile(args[1]);
        std::printf("%016llx\n",
                    static_cast<unsigned long long>(pieceDigest(
                        piece, static_cast<std::uint64_t>(std::stod(args[2]) * SAMPLE_RATE))));
        return 0;
    }
    std::cerr << "usage: render_music <score> <out.piece>\n"
                 "       render_music --wave <score> <out.wav> [seconds]\n"
                 "       render_music --digest <score> <seconds>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ScoreError& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}

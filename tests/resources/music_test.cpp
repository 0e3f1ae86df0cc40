// The carried music and the synthesiser that plays it: the same samples whatever the blocks,
// round after round without a seam, from a piece that holds together; and, on each edition,
// the same samples as the build machine made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "music_digest.h"
#include "platform/music_synth.h"
#include "resources/resource.h"

namespace {

using Samples = std::vector<std::int16_t>;

// A small piece of a third of a second: a pluck whose ring runs past the loop, a chord on the
// pad, a kick and a shaker, so that every sound and the loop are met within a few rounds.
Piece smallPiece() {
    Piece piece;
    piece.frames = 14700;
    piece.echoFrames = 3000;
    piece.scale = 20000;
    piece.voices = {{3, 0.5, 0.3}, {1, 0.3, -0.2}, {4, 0.5, 0}, {5, 0.4, 0.5}, {0, 0.4, 0}};
    piece.notes = {
        {0, 0.05, 1, 0, 3, {50, 53, 57, 0}},
        {0, 0, 2, 0, 0, {}},
        {2000, 0.1, 4, 1, 1, {69, 0, 0, 0}},
        {3675, 0, 3, 2, 0, {}},
        {7350, 0, 3, 1, 0, {}},
        {11000, 0.2, 0, 2, 1, {74, 0, 0, 0}},
        {14000, 0, 3, 2, 0, {}},
    };
    return piece;
}

Samples render(const Piece& piece, std::size_t frames, const std::vector<std::size_t>& blocks) {
    // On the heap: a performance holds the notes that sound, too many for a small stack.
    const auto held = std::make_unique<Performance>();
    Performance& performance = *held;
    startPerformance(performance, piece);
    Samples out(2 * frames);
    std::size_t done = 0;
    for (std::size_t turn = 0; done < frames; ++turn) {
        const std::size_t now = std::min(blocks[turn % blocks.size()], frames - done);
        perform(performance, {out.data() + 2 * done, 2 * now});
        done += now;
    }
    return out;
}

TEST(MusicSynth, BlocksOfAnySizeMakeTheSameSamplesAsOneWholeRender) {
    const Piece piece = smallPiece();
    const std::size_t rounds = 14, frames = rounds * piece.frames;
    const Samples whole = render(piece, frames, {frames});
    struct Case {
        const char* what;
        std::vector<std::size_t> blocks;
    };
    const std::size_t f = piece.frames;
    const Case cases[] = {
        {"a frame at a time", {1}},
        {"odd sizes", {7, 511, 1}},
        {"the synthesiser's own stretch and either side", {511, 512, 513}},
        {"the device's block", {4096}},
        {"a round exactly, so a boundary falls on the loop", {f}},
        {"a frame short of a round", {f - 1}},
        {"a frame past a round", {f + 1}},
        {"a boundary a frame either side of the loop", {f - 1, 2, f - 2, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(piece, frames, c.blocks), whole) << c.what;
    }
    // Not silence, and the loop is heard: the note rung past the end sounds over the start.
    EXPECT_NE(std::count(whole.begin(), whole.end(), 0), static_cast<long>(whole.size()));
    const Samples once = render(piece, 2000, {2000});
    EXPECT_NE(Samples(whole.begin() + 2 * f, whole.begin() + 2 * f + 4000), once);
    // Once the echoes of the very first start have died away, each round is the one before.
    const auto round = [&](std::size_t k) {
        return Samples(whole.begin() + 2 * k * f, whole.begin() + 2 * (k + 1) * f);
    };
    EXPECT_EQ(round(rounds - 1), round(rounds - 2));
}

// A carried piece that does not hold together plays nothing rather than anything.
TEST(MusicSynth, ReadsTheCarriedFormBackAndRefusesItDamaged) {
    const std::vector<std::byte> good = writePiece(smallPiece());
    Piece read;
    ASSERT_TRUE(readPiece(good, read));
    EXPECT_EQ(writePiece(read), good);
    EXPECT_EQ(render(read, 5000, {5000}), render(smallPiece(), 5000, {5000}));
    struct Case {
        const char* what;
        std::size_t at; // the byte changed, or the length cut to
        int value;      // -1: cut there
    };
    // Where things are in the small piece's carried form: after the magic, the frames, the
    // echo and the scale, the voices (a sound, a gain and a pan each), then four held lengths,
    // the count of notes and the notes (start, held, voice, accent and count, pitches).
    const std::size_t voices = 21, firstNote = voices + 5 * 17 + 2 + 4 * 8 + 4;
    const std::size_t secondNote = firstNote + 7 + 3;
    const Case cases[] = {
        {"another magic", 0, 'X'},
        {"a round shorter than where its notes start", 5, 0},
        {"no voices", voices - 1, 0},
        {"a sound that does not exist", voices, 40},
        {"cut in the voices", voices + 3, -1},
        {"cut in the notes", firstNote + 6, -1},
        {"a note past the end of the piece", firstNote + 3, 0x7F},
        {"a held length that does not exist", firstNote + 4, 9},
        {"a voice that does not exist", firstNote + 5, 9},
        {"five pitches", firstNote + 6, 0x05},
        {"a pitch out of range", firstNote + 7, 5},
        {"a pitch on a drum", secondNote + 6, 0x01},
        {"a byte past the end", good.size(), 0},
    };
    for (const Case& c : cases) {
        std::vector<std::byte> damaged = good;
        if (c.value < 0) {
            damaged.resize(c.at);
        } else if (c.at == damaged.size()) {
            damaged.push_back(std::byte{0});
        } else {
            damaged[c.at] = static_cast<std::byte>(c.value);
        }
        Piece piece;
        EXPECT_FALSE(readPiece(damaged, piece)) << c.what;
    }
}

// The music as this edition plays it: the same samples as the build machine made (the same
// digest on Linux, on Windows and in the browser), about four minutes before it repeats, loud
// without clipping, and going round without a click.
TEST(CarriedMusic, PlaysTheBuildMachinesSamplesForFourMinutesAndLoopsWithoutAClick) {
    Piece piece;
    ASSERT_TRUE(readPiece(findResource(L"MUSIC", L"102"), piece));
    const double seconds = static_cast<double>(piece.frames) / SAMPLE_RATE;
    EXPECT_GE(seconds, 230.0);
    EXPECT_LE(seconds, 250.0);
    const auto frames = static_cast<std::size_t>(MUSIC_DIGEST_SECONDS) * SAMPLE_RATE;
    ASSERT_GT(frames, piece.frames + SAMPLE_RATE);
    EXPECT_EQ(pieceDigest(piece, frames), MUSIC_DIGEST);

    const Samples all = render(piece, piece.frames + SAMPLE_RATE, {4096});
    const auto [low, high] = std::minmax_element(all.begin(), all.end());
    EXPECT_LT(*high, 32767);
    EXPECT_GT(*low, -32768);
    EXPECT_GT(std::max<int>(*high, -*low), 32768 / 2);
    for (std::size_t channel : {0u, 1u}) {
        const auto at = [&](std::size_t frame) { return all[2 * frame + channel]; };
        int largestNearby = 0;
        for (std::size_t i = 1; i < 64; ++i) {
            largestNearby =
                std::max({largestNearby, std::abs(at(piece.frames + i + 1) - at(piece.frames + i)),
                          std::abs(at(piece.frames - i) - at(piece.frames - i - 1))});
        }
        EXPECT_LE(std::abs(at(piece.frames) - at(piece.frames - 1)), 2 * largestNearby + 1)
            << "channel " << channel;
        double loud = 0, edge = 0;
        for (std::size_t i = 0; i < 4410; ++i) {
            edge += std::abs(at(piece.frames - 1 - i)) + std::abs(at(piece.frames + i));
            loud += std::abs(at(piece.frames / 2 + i)) * 2;
        }
        EXPECT_GT(edge, loud / 8) << "the loop falls silent on channel " << channel;
    }
}

} // namespace

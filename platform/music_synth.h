// The music's synthesiser: plays the compiled piece (made from resources/theme.score at build
// time) in blocks of any size, each edition from the same carried bytes. It uses nothing but
// the four operations and the square root, so that every edition's compiler and library make
// the same samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr int SAMPLE_RATE = 44100;
constexpr int CHANNELS = 2;
constexpr std::size_t FRAME_BYTES = CHANNELS * 2;

enum class Timbre : std::uint8_t { Lead, Pad, Bass, Pluck, Kick, Shaker };

struct Sound {
    const char* name;
    Timbre timbre;
    double attack, decay, sustain, release; // seconds, except sustain: a level
    double legato;                          // the part of its written length a note is held
    double roomSend;                        // how much goes to the echo and the room
};

extern const std::span<const Sound> SOUNDS;

struct PieceVoice {
    std::uint8_t sound; // into SOUNDS
    double gain, pan;
};

constexpr std::size_t MAX_PITCHES = 4;

struct PieceNote {
    std::uint32_t start; // frame within the piece
    double held;         // seconds the note is held before its release
    std::uint16_t voice;
    std::uint8_t accent; // 0 on the bar, 1 on a beat, 2 between
    std::uint8_t pitchCount;
    std::array<std::uint8_t, MAX_PITCHES> pitches; // MIDI numbers; none for a drum
};

// The piece as it is carried, compiled from the score.
struct Piece {
    std::uint32_t frames = 0;     // one round, after which it begins again
    std::uint32_t echoFrames = 1; // the echo's delay
    double scale = 0;             // mix to 16-bit samples
    std::vector<PieceVoice> voices;
    std::vector<PieceNote> notes; // in order of their start
};

// The carried form; readPiece refuses anything that does not hold together (false).
std::vector<std::byte> writePiece(const Piece& piece);
bool readPiece(std::span<const std::byte> bytes, Piece& piece);

// The most notes that can sound at once; the build refuses a score that needs more.
constexpr std::size_t MAX_SOUNDING = 96;
// How many frames a note still sounds after its start.
std::uint64_t soundingFrames(const Piece& piece, const PieceNote& note);

struct Phasor {
    double cosine, sine, stepCos, stepSin, step;
};

struct SoundingNote {
    const PieceNote* note;
    std::uint64_t start; // frame of the performance it began on
    std::uint64_t frames;
    std::uint32_t index; // of the note within the piece
    std::uint32_t noise;
    std::uint8_t oscillatorCount;
    std::array<Phasor, MAX_PITCHES * 3> x, ping;
    std::array<double, MAX_PITCHES * 3> left, right;
    double phase, previous, fall6, fall2, fall9, fall30, fall45;
};

struct Comb {
    std::vector<double> line;
    std::size_t at;
    double stored;
};

struct Allpass {
    std::vector<double> line;
    std::size_t at;
};

struct Room {
    std::array<Comb, 6> combs;
    std::array<Allpass, 3> allpasses;
};

// A performance of the piece from its beginning, round and round: the same samples whatever
// sizes of block it is played in.
struct Performance {
    const Piece* piece = nullptr;
    std::uint64_t frame = 0;    // frames played so far
    std::uint64_t nextNote = 0; // counts on through the rounds
    std::array<SoundingNote, MAX_SOUNDING> sounding;
    std::size_t soundingCount = 0;
    std::vector<double> echoLeft, echoRight;
    std::size_t echoAt = 0;
    Room roomLeft, roomRight;
};

void startPerformance(Performance& performance, const Piece& piece);

// The next frames of the mix before scaling, `left` and `right` of the same length.
void performMix(Performance& performance, std::span<double> left, std::span<double> right);

// The next frames as 16-bit samples, left and right interleaved (two values a frame).
void perform(Performance& performance, std::span<std::int16_t> samples);

// Own versions of what the library's mathematics would give, the same in every build.
double sineOf(double x);
double cosineOf(double x);
double exponentOf(double x);

// FNV-1a of the first `frames` frames of a performance, its 16-bit samples in little-endian
// order: what the editions' tests compare.
std::uint64_t pieceDigest(const Piece& piece, std::uint64_t frames);

// The score laid out in the order of its form, as frames and MIDI numbers: the piece carried.
#include <algorithm>
#include <cmath>

#include "tools/score.h"

namespace {

// 0 marks a bar's first beat, 1 another whole beat, 2 anything between: in bars of four, beats 8,
// 9 and 9.5 give 0, 1 and 2. Counting from the start of the piece works because sections advance
// by whole bars.
std::uint8_t accentOf(double startBeat, int beatsPerBar) {
    const double inBar = std::fmod(startBeat, beatsPerBar);
    if (inBar < 1e-9) {
        return 0;
    }
    return std::abs(inBar - std::round(inBar)) < 1e-9 ? 1 : 2;
}

// What the synthesiser holds at once, counted as it holds them: a note joins at the start of
// the stretch it begins in and leaves at the end of the one it ends in, across the loop too.
void checkSounding(const Piece& piece) {
    constexpr std::int64_t STRETCH = 512;
    std::vector<std::pair<std::int64_t, int>> changes;
    // The second round, one piece length later, lets tails from the end of the piece meet the
    // notes at its start.
    for (int round = 0; round < 2; ++round) {
        for (const PieceNote& note : piece.notes) {
            const std::int64_t start = std::int64_t{round} * piece.frames + note.start;
            changes.push_back({start - STRETCH, 1});
            changes.push_back(
                {start + static_cast<std::int64_t>(soundingFrames(piece, note)) + STRETCH, -1});
        }
    }
    // Pairs sort by frame, then by change, so at the same frame -1 comes before +1 and a leaving
    // note is not counted together with one that joins.
    std::sort(changes.begin(), changes.end());
    int sounding = 0, most = 0;
    for (const auto& change : changes) {
        sounding += change.second;
        most = std::max(most, sounding);
    }
    if (most > static_cast<int>(MAX_SOUNDING)) {
        throw ScoreError("up to " + std::to_string(most) +
                         " notes sound at once; the synthesiser holds " +
                         std::to_string(MAX_SOUNDING));
    }
}

} // namespace

// Expects a score as readScore returns it: the tempo is a divisor, and parts, sounds and sections
// are indexed without checks.
Piece compileScore(const Score& score) {
    const double framesPerBeat = SAMPLE_RATE * 60.0 / score.tempo;
    Piece piece;
    for (const Voice& voice : score.voices) {
        piece.voices.push_back({static_cast<std::uint8_t>(voice.sound), voice.gain, voice.pan});
    }
    std::vector<double> helds;
    double beat = 0;
    for (std::size_t sectionIndex : score.form) {
        const Section& section = score.sections[sectionIndex];
        int bars = 0;
        for (std::size_t v = 0; v < score.voices.size(); ++v) {
            const Part& part = section.parts[v];
            bars = std::max(bars, part.bars);
            const Sound& sound = SOUNDS[score.voices[v].sound];
            for (const Note& note : part.notes) {
                PieceNote compiled{};
                const double startBeat = beat + note.startBeat;
                // Rounded from the beat within the whole piece, so rounding errors do not add up
                // from note to note.
                compiled.start =
                    static_cast<std::uint32_t>(std::llround(startBeat * framesPerBeat));
                compiled.voice = static_cast<std::uint16_t>(v);
                compiled.accent = accentOf(startBeat, score.beatsPerBar);
                compiled.pitchCount = static_cast<std::uint8_t>(note.pitches.size());
                for (std::size_t p = 0; p < note.pitches.size(); ++p) {
                    compiled.pitches[p] = static_cast<std::uint8_t>(note.pitches[p]);
                }
                if (!note.pitches.empty()) {
                    // The held time is in seconds: a one-beat note at tempo 120 with a legato of
                    // 0.9 is held for 0.45. A drum hit keeps the zero from the initialiser.
                    compiled.held = note.lengthBeats * framesPerBeat * sound.legato / SAMPLE_RATE;
                }
                if (std::find(helds.begin(), helds.end(), compiled.held) == helds.end()) {
                    helds.push_back(compiled.held);
                }
                piece.notes.push_back(compiled);
            }
        }
        beat += bars * score.beatsPerBar;
    }
    if (helds.size() > 256) {
        throw ScoreError("more than 256 different lengths of note");
    }
    piece.frames = static_cast<std::uint32_t>(std::llround(framesPerBeat * beat));
    // A dotted eighth: the echoes fall between the notes.
    piece.echoFrames = static_cast<std::uint32_t>(std::llround(framesPerBeat * 0.75));
    // Notes were added section by section and voice by voice. The stable sort puts them in time
    // order and keeps the voice order where starts are equal.
    std::stable_sort(piece.notes.begin(), piece.notes.end(),
                     [](const PieceNote& a, const PieceNote& b) { return a.start < b.start; });
    if (piece.notes.empty()) {
        throw ScoreError("the score has no notes");
    }
    // Has to follow the setting of frames, which offsets the second round.
    checkSounding(piece);
    return piece;
}

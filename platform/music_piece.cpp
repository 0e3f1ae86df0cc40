// The compiled piece's carried form: little-endian, the notes' held lengths in a table of their
// own, since a score uses only a few.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/music_synth.h"

namespace {

// readPiece compares these four bytes before it reads a single field.
constexpr char MAGIC[4] = {'W', 'M', 'U', '1'};
// A note names its held length by an index of one byte, 0 to 255, so the table may have 256
// entries. Their count can then be 256 itself, which is why it takes two bytes.
constexpr std::size_t MAX_HELD = 256;
constexpr double LONGEST_HELD = 60; // seconds

// Lowest byte first: 0x1234 in two bytes is written 34 12. Bits above the given size are dropped,
// so the caller's value has to fit.
void putBytes(std::vector<std::byte>& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::byte>(value >> (8 * i) & 0xFF));
    }
}

// Goes through the integer's value, so the bytes come out in the same order on a machine of either
// byte order.
void putDouble(std::vector<std::byte>& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putBytes(out, bits, 8);
}

// Once failed is set it stays set, and each later take gives 0 without moving. A caller may
// therefore read several fields and check once, before it uses them.
struct Reader {
    std::span<const std::byte> bytes;
    std::size_t at = 0;
    bool failed = false;
};

std::uint64_t take(Reader& in, int size) {
    // at never passes the end of the bytes, so the subtraction cannot wrap below zero.
    if (in.failed || in.bytes.size() - in.at < static_cast<std::size_t>(size)) {
        in.failed = true;
        return 0;
    }
    std::uint64_t value = 0;
    // From the highest byte down: 34 12 gives 0x12 first, then 0x1234.
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | std::to_integer<std::uint64_t>(in.bytes[in.at + i]);
    }
    in.at += static_cast<std::size_t>(size);
    return value;
}

double takeDouble(Reader& in) {
    const std::uint64_t bits = take(in, 8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool readVoices(Reader& in, Piece& piece) {
    const std::uint64_t count = take(in, 1);
    piece.voices.clear();
    for (std::uint64_t i = 0; i < count && !in.failed; ++i) {
        PieceVoice voice{static_cast<std::uint8_t>(take(in, 1)), 0, 0};
        voice.gain = takeDouble(in);
        voice.pan = takeDouble(in);
        // The ranges are tested as "not inside" because a NaN fails every comparison and is
        // refused this way too.
        if (voice.sound >= SOUNDS.size() || !(voice.gain >= 0 && voice.gain <= 1) ||
            !(voice.pan >= -1 && voice.pan <= 1)) {
            return false;
        }
        piece.voices.push_back(voice);
    }
    return !in.failed && count > 0;
}

bool readNotes(Reader& in, Piece& piece, const std::vector<double>& helds) {
    const std::uint64_t count = take(in, 4);
    // A note takes at least seven bytes, so a count above the number of bytes cannot be true.
    // Refusing it here keeps reserve from asking for billions of notes.
    if (count == 0 || count > in.bytes.size()) {
        return false;
    }
    piece.notes.clear();
    piece.notes.reserve(count);
    std::uint32_t previous = 0;
    for (std::uint64_t i = 0; i < count && !in.failed; ++i) {
        PieceNote note{};
        note.start = static_cast<std::uint32_t>(take(in, 4));
        const std::uint64_t held = take(in, 1);
        note.voice = static_cast<std::uint16_t>(take(in, 1));
        const std::uint64_t kind = take(in, 1);
        // The accent is in the high four bits and the pitch count in the low four: 0x23 is accent
        // 2 with three pitches.
        note.accent = static_cast<std::uint8_t>(kind >> 4);
        note.pitchCount = static_cast<std::uint8_t>(kind & 0xF);
        // Equal starts are allowed, earlier ones are not: playSubBlock stops looking at the first
        // note that starts too late. The other limits guard the tables that are indexed with these
        // values.
        if (in.failed || note.start < previous || note.start >= piece.frames ||
            held >= helds.size() || note.voice >= piece.voices.size() || note.accent > 2 ||
            note.pitchCount > MAX_PITCHES) {
            return false;
        }
        // Relies on Kick and Shaker standing last in Timbre. The synthesiser tells a drum by its
        // lack of pitches, so the two must agree.
        const bool drum = SOUNDS[piece.voices[note.voice].sound].timbre >= Timbre::Kick;
        if (drum != (note.pitchCount == 0)) {
            return false;
        }
        note.held = helds[held];
        for (std::size_t p = 0; p < note.pitchCount; ++p) {
            note.pitches[p] = static_cast<std::uint8_t>(take(in, 1));
            // A take past the end gives 0, which the lower limit refuses as well.
            if (note.pitches[p] < 12 || note.pitches[p] > 120) {
                return false;
            }
        }
        previous = note.start;
        piece.notes.push_back(note);
    }
    return !in.failed;
}

} // namespace

// The order and sizes of the fields must match what readPiece takes, step by step.
std::vector<std::byte> writePiece(const Piece& piece) {
    std::vector<std::byte> out;
    for (char c : MAGIC) {
        out.push_back(static_cast<std::byte>(c));
    }
    putBytes(out, piece.frames, 4);
    putBytes(out, piece.echoFrames, 4);
    putDouble(out, piece.scale);
    putBytes(out, piece.voices.size(), 1);
    for (const PieceVoice& voice : piece.voices) {
        putBytes(out, voice.sound, 1);
        putDouble(out, voice.gain);
        putDouble(out, voice.pan);
    }
    std::vector<double> helds;
    for (const PieceNote& note : piece.notes) {
        // The table is in order of first use: held lengths 0.5, 1, 0.5 give the table 0.5, 1 and
        // the indexes 0, 1, 0.
        if (std::find(helds.begin(), helds.end(), note.held) == helds.end()) {
            helds.push_back(note.held);
        }
    }
    putBytes(out, helds.size(), 2);
    for (double held : helds) {
        putDouble(out, held);
    }
    putBytes(out, piece.notes.size(), 4);
    for (const PieceNote& note : piece.notes) {
        putBytes(out, note.start, 4);
        putBytes(out,
                 static_cast<std::uint64_t>(std::find(helds.begin(), helds.end(), note.held) -
                                            helds.begin()),
                 1);
        putBytes(out, note.voice, 1);
        putBytes(out, static_cast<std::uint64_t>(note.accent << 4 | note.pitchCount), 1);
        for (std::size_t p = 0; p < note.pitchCount; ++p) {
            putBytes(out, note.pitches[p], 1);
        }
    }
    return out;
}

// The piece is filled in while it is being checked, so after false it may hold a part of the new
// contents.
bool readPiece(std::span<const std::byte> bytes, Piece& piece) {
    Reader in{bytes};
    for (char c : MAGIC) {
        if (take(in, 1) != static_cast<std::uint8_t>(c)) {
            return false;
        }
    }
    piece.frames = static_cast<std::uint32_t>(take(in, 4));
    piece.echoFrames = static_cast<std::uint32_t>(take(in, 4));
    piece.scale = takeDouble(in);
    // startPerformance makes the echo lines echoFrames long, so 0 would leave addEchoAndRoom
    // nothing to index; the upper limit is ten seconds.
    if (in.failed || piece.frames == 0 || piece.echoFrames == 0 ||
        piece.echoFrames > 10 * SAMPLE_RATE || !(piece.scale > 0 && piece.scale < 1e9) ||
        !readVoices(in, piece)) {
        return false;
    }
    const std::uint64_t heldCount = take(in, 2);
    if (heldCount > MAX_HELD) {
        return false;
    }
    std::vector<double> helds;
    for (std::uint64_t i = 0; i < heldCount && !in.failed; ++i) {
        helds.push_back(takeDouble(in));
        if (!(helds.back() >= 0 && helds.back() <= LONGEST_HELD)) {
            return false;
        }
    }
    // Bytes left over after the last note make the piece invalid too.
    return readNotes(in, piece, helds) && in.at == bytes.size();
}

/*
 * Turns a piece into stereo samples, adding up the notes that sound and then their echo and room.
 * perform cuts its buffer into chunks for performMix, which cuts them into sub-blocks for
 * playSubBlock; there new notes are begun, each is played by playPitched or playDrum, and finished
 * ones are dropped. Everything that lasts from one call to the next is in Performance, so
 * startPerformance must come first. The performance points into the piece, which must stay alive
 * and unchanged while it is played. Oscillators and falls advance one step a sample, so a note's
 * samples have to be made in order and once each.
 */
#include "platform/music_synth.h"

#include "platform/music_room.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2 * PI;
constexpr double LN2 = 0.69314718055994530942;

// clang-format off
const Sound SOUND_TABLE[] = {
    // name     timbre            attack decay sustain release legato room
    {"lead",   Timbre::Lead,     0.030, 0.30, 0.70,   0.30,   0.92,  0.45},
    {"pad",    Timbre::Pad,      0.600, 0.80, 0.75,   1.40,   1.00,  0.60},
    {"bass",   Timbre::Bass,     0.008, 0.35, 0.55,   0.10,   0.90,  0.05},
    {"pluck",  Timbre::Pluck,    0.003, 0.00, 1.00,   0.15,   1.60,  0.50},
    {"kick",   Timbre::Kick,     0.002, 0.00, 1.00,   0.05,   1.00,  0.10},
    {"shaker", Timbre::Shaker,   0.004, 0.00, 1.00,   0.03,   1.00,  0.30},
};
// clang-format on

const double ACCENTS[] = {1.0, 0.88, 0.76};
// soundingFrames counts a drum's frames from these and playDrum fades towards the same end: 0.40 s
// is 17640 frames.
constexpr double KICK_SECONDS = 0.40, SHAKER_SECONDS = 0.16;

// Amplitudes of the harmonics of each pitched timbre.
const double LEAD_HARMONICS[] = {1.0, 0.30, 0.12, 0.05, 0.02};      // soft, a wooden flute
const double PAD_HARMONICS[] = {1.0, 0.45, 0.26, 0.14, 0.08, 0.04}; // mellow strings
// The third and fifth harmonics have alternating signs and fall with the square of their number,
// as in a triangle wave.
const double BASS_HARMONICS[] = {1.0, 0, -1.0 / 9, 0, 1.0 / 25};    // a warm triangle

// The pad sounds each pitch three times, slightly detuned and spread across the field.
struct Copy {
    double detuneCents, pan, level;
};
const Copy SINGLE[] = {{0, 0, 1}};
// Three copies of MAX_PITCHES pitches just fill the arrays of SoundingNote; a fourth copy would
// need larger ones.
const Copy ENSEMBLE[] = {{-7, -0.55, 0.36}, {0, 0, 0.36}, {7, 0.55, 0.36}};

struct Pan {
    double left, right;
};

// Constant power: the middle is as loud as either side.
Pan panGains(double pan) {
    // Maps -1 to 1 onto a quarter turn: -1 gives left 1 and right 0, while 0 gives about 0.707
    // each, whose squares add up to 1.
    const double angle = (pan + 1) * PI / 4;
    return {cosineOf(angle), sineOf(angle)};
}

// Starts at angle 0, where the sine is 0, so a pitched note does not begin with a jump. At 440 Hz
// the step is about 0.0627 radians a sample.
Phasor phasor(double hz) {
    const double step = TWO_PI * hz / SAMPLE_RATE;
    return {1, 0, cosineOf(step), sineOf(step), step};
}

// Turns one sample on, `bend` times faster or slower than the steady rate (|bend| small): a few
// multiplications a sample instead of a sine, which matters for the many long pad notes.
void turn(Phasor& x, double bend) {
    double c = x.stepCos, s = x.stepSin;
    if (bend != 0) {
        // The extra angle is tiny, so 1 - e²/2 and e stand in for its cosine and sine, and the two
        // rotations are joined by the angle sum formulas.
        const double extra = x.step * bend;
        const double extraCos = 1 - extra * extra / 2;
        c = x.stepCos * extraCos - x.stepSin * extra;
        s = x.stepSin * extraCos + x.stepCos * extra;
    }
    // The new sine still needs the old cosine, so the new cosine waits in a variable of its own.
    const double turned = x.cosine * c - x.sine * s;
    x.sine = x.sine * c + x.cosine * s;
    x.cosine = turned;
}

// Rounding slowly changes the length of the phasor; set it back to 1 now and then.
void renormalise(Phasor& x) {
    const double length = std::sqrt(x.cosine * x.cosine + x.sine * x.sine);
    x.cosine /= length;
    x.sine /= length;
}

// sum of amplitude[k] * sin((k + 1) x), each harmonic from the two before it.
double harmonics(std::span<const double> amplitudes, const Phasor& x) {
    // Uses sin((n + 1)x) = 2 cos(x) sin(nx) - sin((n - 1)x), starting from sin(0) and sin(x). It
    // holds for a phasor of length 1. At a quarter turn the terms run 1, 0, -1, 0, 1.
    const double twoCos = 2 * x.cosine;
    double previous = 0, current = x.sine, sum = 0;
    for (double amplitude : amplitudes) {
        sum += amplitude * current;
        const double next = twoCos * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

// Attack, decay to the sustain level while held, then a release that falls smoothly to zero.
double envelope(const Sound& sound, double t, double held) {
    // The decay is quick at first and flattens into the sustain level. For the lead at 0.18 s,
    // half the decay is over: 1 - 0.30 * (1 - 0.25) = 0.775.
    auto level = [&](double at) {
        if (at < sound.attack) {
            return at / sound.attack;
        }
        // Sounds without a decay stay at full level, and the division below never meets a zero.
        if (sound.decay <= 0) {
            return 1.0;
        }
        const double into = std::min((at - sound.attack) / sound.decay, 1.0);
        return 1.0 - (1.0 - sound.sustain) * (1 - (1 - into) * (1 - into));
    };
    if (t < held) {
        return level(t);
    }
    const double fall = std::min((t - held) / sound.release, 1.0);
    // The release starts from the level reached when the note is let go, so a note shorter than
    // its attack does not jump.
    return level(held) * (1 - fall) * (1 - fall);
}

// Per-sample factors of the exponential falls the timbres use.
struct Falls {
    // Each is the factor for one sample; multiplying by f6 for a second brings a value down to
    // e^-6, about 0.0025.
    double f2, f6, f9, f30, f45;
};
const Falls& falls() {
    static const Falls FALLS{exponentOf(-2.2 / SAMPLE_RATE), exponentOf(-6.0 / SAMPLE_RATE),
                             exponentOf(-9.0 / SAMPLE_RATE), exponentOf(-30.0 / SAMPLE_RATE),
                             exponentOf(-45.0 / SAMPLE_RATE)};
    return FALLS;
}

double frequencyOf(int midi) {
    // MIDI number 69 is 440 Hz and twelve numbers make an octave, so 57 gives 220 Hz.
    return 440.0 * exponentOf((midi - 69) / 12.0 * LN2);
}

// The caller must have set the index already, as the noise seed is made from it. Oscillators
// beyond oscillatorCount keep what an earlier note left in them, so nothing may read them.
void beginNote(SoundingNote& sounding, const Piece& piece, const PieceNote& note) {
    const PieceVoice& voice = piece.voices[note.voice];
    const Sound& sound = SOUND_TABLE[voice.sound];
    sounding.note = &note;
    sounding.frames = soundingFrames(piece, note);
    sounding.phase = 0;
    sounding.previous = 0;
    sounding.fall2 = sounding.fall6 = sounding.fall9 = sounding.fall30 = sounding.fall45 = 1;
    // The seed depends on the note's place in the piece alone, so a shaker note sounds the same in
    // every round.
    sounding.noise = 0x2545F491u ^ (sounding.index * 2654435761u);
    std::span<const Copy> copies(SINGLE);
    if (sound.timbre == Timbre::Pad) {
        copies = ENSEMBLE;
    }
    std::size_t count = 0;
    for (std::size_t p = 0; p < note.pitchCount; ++p) {
        const double frequency = frequencyOf(note.pitches[p]);
        for (const Copy& copy : copies) {
            // There are 1200 cents to an octave: 7 cents is a factor of about 1.00405.
            const double hz = frequency * exponentOf(copy.detuneCents / 1200 * LN2);
            // A voice at 0.8 with a copy at 0.55 would land outside the field, so it is held at 1.
            const Pan pan = panGains(std::clamp(voice.pan + copy.pan, -1.0, 1.0));
            sounding.x[count] = phasor(hz);
            sounding.ping[count] = phasor(hz * 5.4);
            sounding.left[count] = pan.left * copy.level;
            sounding.right[count] = pan.right * copy.level;
            ++count;
        }
    }
    sounding.oscillatorCount = static_cast<std::uint8_t>(count);
    // A drum has no oscillators; the first slot carries its panning for playDrum.
    if (note.pitchCount == 0) {
        const Pan pan = panGains(voice.pan);
        sounding.left[0] = pan.left;
        sounding.right[0] = pan.right;
    }
}

struct Block {
    double* dryLeft;
    double* dryRight;
    double* sendLeft;
    double* sendRight;
};

// The sound of one pitch at sample i of the note.
double tone(Timbre timbre, const SoundingNote& s, std::size_t k) {
    const Phasor& x = s.x[k];
    // The sine of the doubled angle, which costs no second oscillator.
    const double octave = 2 * x.sine * x.cosine;
    switch (timbre) {
    case Timbre::Lead:
        return harmonics(LEAD_HARMONICS, x);
    case Timbre::Pad:
        return harmonics(PAD_HARMONICS, x);
    case Timbre::Bass: // with a touch of octave at the start, for small speakers
        return harmonics(BASS_HARMONICS, x) + 0.30 * octave * s.fall6;
    case Timbre::Pluck: // a kalimba-like tine: a bright ping that settles into a sine
        return x.sine * s.fall2 + 0.30 * octave * s.fall6 + 0.12 * s.ping[k].sine * s.fall30;
    default:
        return 0;
    }
}

// from and to are positions in the block, and first is the note's own sample number at from.
void playPitched(SoundingNote& s, const Piece& piece, const Block& block, std::size_t from,
                 std::size_t to, std::uint64_t first) {
    const PieceVoice& voice = piece.voices[s.note->voice];
    const Sound& sound = SOUND_TABLE[voice.sound];
    const Falls& f = falls();
    const double gain = voice.gain * ACCENTS[s.note->accent];
    for (std::size_t j = from; j < to; ++j) {
        const std::uint64_t i = first + (j - from);
        // Time comes from the sample count instead of a running sum, so it gathers no rounding and
        // does not depend on the block sizes.
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        double left = 0, right = 0;
        for (std::size_t k = 0; k < s.oscillatorCount; ++k) {
            const double value = tone(sound.timbre, s, k);
            left += value * s.left[k];
            right += value * s.right[k];
        }
        const double level = envelope(sound, t, s.note->held) * gain;
        block.dryLeft[j] += left * level;
        block.dryRight[j] += right * level;
        block.sendLeft[j] += left * level * sound.roomSend;
        block.sendRight[j] += right * level * sound.roomSend;

        double bend = 0;
        if (sound.timbre == Timbre::Lead) { // a vibrato that sets in once the note has settled
            // The vibrato swings 5.2 times a second, by at most 0.35 percent. Its depth grows from
            // 0 at 0.25 s to full at 0.55 s, so at 0.40 s it is half.
            bend = 0.0035 * sineOf(TWO_PI * 5.2 * t) * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
        }
        for (std::size_t k = 0; k < s.oscillatorCount; ++k) {
            turn(s.x[k], bend);
            if (sound.timbre == Timbre::Pluck) {
                turn(s.ping[k], 0);
            }
            // Counted in the note's samples, not the block's; otherwise the rounding, and with it
            // the output, would change with the block sizes.
            if (i % 4096 == 4095) {
                renormalise(s.x[k]);
                renormalise(s.ping[k]);
            }
        }
        s.fall2 *= f.f2;
        s.fall6 *= f.f6;
        s.fall30 *= f.f30;
    }
}

void playDrum(SoundingNote& s, const Piece& piece, const Block& block, std::size_t from,
              std::size_t to, std::uint64_t first) {
    const PieceVoice& voice = piece.voices[s.note->voice];
    const Sound& sound = SOUND_TABLE[voice.sound];
    const Falls& f = falls();
    const bool kick = sound.timbre == Timbre::Kick;
    const double length = kick ? KICK_SECONDS : SHAKER_SECONDS;
    const double gain = voice.gain * ACCENTS[s.note->accent];
    for (std::size_t j = from; j < to; ++j) {
        const double t = static_cast<double>(first + (j - from)) / SAMPLE_RATE;
        double value = 0;
        if (kick) { // a soft thump falling from 95 to 48 Hz
            value = sineOf(TWO_PI * s.phase) * s.fall9;
            // The phase is in whole turns and gathers the frequency sample by sample, so the pitch
            // can fall without a break in the wave.
            s.phase += (48 + 47 * s.fall30) / SAMPLE_RATE;
        } else { // high-passed noise, a brush of sand
            // The unsigned arithmetic wraps at 32 bits, and the generator relies on that.
            s.noise = s.noise * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^23 give 0 to just under 2, so the noise lies between
            // -1 and just under 1.
            const double white = static_cast<double>(s.noise >> 8) / (1 << 23) - 1.0;
            // The difference of two neighbouring values weakens the low frequencies; halving it
            // keeps it within -1 to 1.
            value = (white - s.previous) * 0.5 * s.fall45;
            s.previous = white;
        }
        // A fade over the last 20 ms keeps the tail from ending in a step.
        const double fade = std::clamp((length - t) / 0.02, 0.0, 1.0);
        // The whole length is passed as the held time, so the envelope adds the attack and the
        // fade does the ending.
        value *= envelope(sound, t, length) * fade * gain;
        block.dryLeft[j] += value * s.left[0];
        block.dryRight[j] += value * s.right[0];
        block.sendLeft[j] += value * sound.roomSend * s.left[0];
        block.sendRight[j] += value * sound.roomSend * s.right[0];
        s.fall9 *= f.f9;
        s.fall30 *= f.f30;
        s.fall45 *= f.f45;
    }
}

// Up to one sub-block: the notes that begin in it join those that sound, in the order of their
// start, so that each frame adds them up in the same order whatever the blocks are.
void playSubBlock(Performance& p, const Block& block, std::size_t frames) {
    const Piece& piece = *p.piece;
    const std::uint64_t end = p.frame + frames;
    for (;;) {
        // With ten notes in the piece, nextNote 23 is the fourth note of the third round: round 2,
        // index 3. The piece must have at least one note.
        const std::uint64_t round = p.nextNote / piece.notes.size();
        const std::size_t index = p.nextNote % piece.notes.size();
        const std::uint64_t start = round * piece.frames + piece.notes[index].start;
        if (start >= end || p.soundingCount == MAX_SOUNDING) {
            break;
        }
        SoundingNote& sounding = p.sounding[p.soundingCount++];
        sounding.start = start;
        sounding.index = static_cast<std::uint32_t>(index);
        beginNote(sounding, piece, piece.notes[index]);
        ++p.nextNote;
    }
    std::size_t kept = 0;
    for (std::size_t n = 0; n < p.soundingCount; ++n) {
        SoundingNote& s = p.sounding[n];
        // A note may begin or end inside the sub-block, so just the part of it that overlaps is
        // played.
        const std::uint64_t first = std::max(s.start, p.frame);
        const std::uint64_t last = std::min(s.start + s.frames, end);
        if (first < last) {
            const std::size_t from = first - p.frame, to = last - p.frame;
            if (s.note->pitchCount == 0) {
                playDrum(s, piece, block, from, to, first - s.start);
            } else {
                playPitched(s, piece, block, from, to, first - s.start);
            }
        }
        // Notes that go on move down over the finished ones without changing their order, since
        // floating-point sums depend on it. If the second of three ends, the third takes its
        // place.
        if (s.start + s.frames > end) {
            if (kept != n) {
                p.sounding[kept] = s;
            }
            ++kept;
        }
    }
    p.soundingCount = kept;
    // Has to follow all the notes, because it reads the sends they have added up. The frame moves
    // last, as the positions above are measured from it.
    addEchoAndRoom(p, block.dryLeft, block.dryRight, block.sendLeft, block.sendRight, frames);
    p.frame = end;
}

} // namespace

// Lets readPiece check a voice's sound against the table's size.
const std::span<const Sound> SOUNDS(SOUND_TABLE);

std::uint64_t soundingFrames(const Piece& piece, const PieceNote& note) {
    const Sound& sound = SOUND_TABLE[piece.voices[note.voice].sound];
    if (note.pitchCount == 0) {
        return static_cast<std::uint64_t>(
            (sound.timbre == Timbre::Kick ? KICK_SECONDS : SHAKER_SECONDS) * SAMPLE_RATE);
    }
    // A bass note held 0.4 s has 0.10 s of release, so it lasts 22050 frames.
    return static_cast<std::uint64_t>((note.held + sound.release) * SAMPLE_RATE);
}

void startPerformance(Performance& performance, const Piece& piece) {
    performance.piece = &piece;
    performance.frame = 0;
    performance.nextNote = 0;
    // The old entries stay in the array, but a count of 0 keeps them from being played.
    performance.soundingCount = 0;
    performance.echoLeft.assign(piece.echoFrames, 0);
    performance.echoRight.assign(piece.echoFrames, 0);
    performance.echoAt = 0;
    startRoom(performance);
}

void performMix(Performance& performance, std::span<double> left, std::span<double> right) {
    constexpr std::size_t SUB_BLOCK = 512;
    double sendLeft[SUB_BLOCK], sendRight[SUB_BLOCK];
    for (std::size_t done = 0; done < left.size();) {
        const std::size_t frames = std::min(SUB_BLOCK, left.size() - done);
        // Notes, echo and room are all added to what is there, so each buffer must begin at zero.
        std::fill_n(left.data() + done, frames, 0.0);
        std::fill_n(right.data() + done, frames, 0.0);
        std::fill_n(sendLeft, frames, 0.0);
        std::fill_n(sendRight, frames, 0.0);
        playSubBlock(performance, {left.data() + done, right.data() + done, sendLeft, sendRight},
                     frames);
        done += frames;
    }
}

void perform(Performance& performance, std::span<std::int16_t> samples) {
    constexpr std::size_t CHUNK = 1024;
    double left[CHUNK], right[CHUNK];
    // A last odd value makes no whole frame and is left as it was: of five values, four are
    // written.
    for (std::size_t done = 0; done + 1 < samples.size();) {
        const std::size_t frames = std::min(CHUNK, (samples.size() - done) / 2);
        performMix(performance, {left, frames}, {right, frames});
        for (std::size_t j = 0; j < frames; ++j) {
            for (double value : {left[j], right[j]}) {
                const double scaled =
                    std::clamp(value * performance.piece->scale, -32768.0, 32767.0);
                samples[done++] = static_cast<std::int16_t>(std::lround(scaled));
            }
        }
    }
}

// Build-time tool: plays a score with a small synthesiser into a seamlessly looping WAV
// (PCM, 2 channels, 44,100 Hz, 16 bits).
// Usage: render_music <score> <out.wav>
//
// The piece is rendered into a ring of exactly its own length: notes and echoes that ring past
// the end carry on at the beginning, so the last sample flows into the first like any other.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr double TWO_PI = 2 * std::numbers::pi;
// Peak level of the finished mix: headroom below full scale.
constexpr double PEAK = 0.84;

enum class Timbre { Lead, Pad, Bass, Pluck, Kick, Shaker };

struct Sound {
    const char* name;
    Timbre timbre;
    double attack, decay, sustain, release; // seconds, except sustain: a level
    double legato;                          // the part of its written length a note is held
    double roomSend;                        // how much goes to the echo and the room
};

// clang-format off
const Sound SOUNDS[] = {
    // name     timbre            attack decay sustain release legato room
    {"lead",   Timbre::Lead,     0.030, 0.30, 0.70,   0.30,   0.92,  0.45},
    {"pad",    Timbre::Pad,      0.600, 0.80, 0.75,   1.40,   1.00,  0.60},
    {"bass",   Timbre::Bass,     0.008, 0.35, 0.55,   0.10,   0.90,  0.05},
    {"pluck",  Timbre::Pluck,    0.003, 0.00, 1.00,   0.15,   1.60,  0.50},
    {"kick",   Timbre::Kick,     0.002, 0.00, 1.00,   0.05,   1.00,  0.10},
    {"shaker", Timbre::Shaker,   0.004, 0.00, 1.00,   0.03,   1.00,  0.30},
};
// clang-format on

struct Note {
    double startBeat;
    double lengthBeats;
    std::vector<double> frequencies; // empty for a drum hit
};

struct Voice {
    std::string name;
    const Sound* sound = nullptr;
    double gain = 1;
    double pan = 0;
    std::vector<Note> notes;
    double beats = 0; // written so far
    int bars = 0;
};

struct Score {
    double tempo = 0;
    int beatsPerBar = 0;
    std::vector<Voice> voices;
};

struct ScoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

double parseNumber(const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value)) {
        throw ScoreError("'" + text + "' is not a number");
    }
    return value;
}

// "F#4", "Bb3", "A4" → Hz, equal temperament on A4 = 440.
double parsePitch(const std::string& text) {
    static const int SEMITONE[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    std::size_t at = 0;
    if (text.empty() || text[0] < 'A' || text[0] > 'G') {
        throw ScoreError("'" + text + "' is not a pitch");
    }
    int semitone = SEMITONE[text[at++] - 'A'];
    if (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
        semitone += text[at++] == '#' ? 1 : -1;
    }
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '8') {
        throw ScoreError("'" + text + "' is not a pitch");
    }
    int midi = (text[at] - '0' + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double parseLength(const std::string& text) {
    static const std::string LETTERS = "whqes";
    static const double BEATS[] = {4, 2, 1, 0.5, 0.25};
    std::size_t kind = text.empty() ? std::string::npos : LETTERS.find(text[0]);
    if (kind == std::string::npos || text.size() > 2 || (text.size() == 2 && text[1] != '.')) {
        throw ScoreError("'" + text + "' is not a length (w h q e s, a dot adds half)");
    }
    return BEATS[kind] * (text.size() == 2 ? 1.5 : 1.0);
}

Voice& findVoice(Score& score, const std::string& name) {
    for (Voice& voice : score.voices) {
        if (voice.name == name) {
            return voice;
        }
    }
    throw ScoreError("no voice named '" + name + "'");
}

void endBar(const Score& score, Voice& voice) {
    double expected = (voice.bars + 1) * score.beatsPerBar;
    if (std::abs(voice.beats - expected) > 1e-9) {
        throw ScoreError("bar " + std::to_string(voice.bars + 1) + " of " + voice.name + " holds " +
                         std::to_string(voice.beats - voice.bars * score.beatsPerBar) +
                         " beats, not " + std::to_string(score.beatsPerBar));
    }
    ++voice.bars;
}

void parseMusicLine(Score& score, Voice& voice, const std::string& rest) {
    if (score.beatsPerBar <= 0) {
        throw ScoreError("beats must come before the music");
    }
    std::istringstream words(rest);
    std::string word;
    bool barOpen = false;
    while (words >> word) {
        if (word == "|") {
            if (barOpen) {
                endBar(score, voice);
            }
            barOpen = false;
            continue;
        }
        std::size_t colon = word.find(':');
        if (colon == std::string::npos) {
            throw ScoreError("'" + word + "' is not PITCH:LENGTH");
        }
        std::string pitches = word.substr(0, colon);
        Note note{voice.beats, parseLength(word.substr(colon + 1)), {}};
        voice.beats += note.lengthBeats;
        barOpen = true;
        if (pitches == "r") {
            continue;
        }
        if (pitches != "x") {
            std::istringstream chord(pitches);
            for (std::string pitch; std::getline(chord, pitch, '+');) {
                note.frequencies.push_back(parsePitch(pitch));
            }
        }
        voice.notes.push_back(note);
    }
    if (barOpen) {
        endBar(score, voice);
    }
}

void parseVoice(Score& score, std::istringstream& words) {
    Voice voice;
    std::string soundName;
    if (!(words >> voice.name >> soundName)) {
        throw ScoreError("expected: voice NAME SOUND gain=G pan=P");
    }
    for (const Sound& sound : SOUNDS) {
        if (soundName == sound.name) {
            voice.sound = &sound;
        }
    }
    if (voice.sound == nullptr) {
        throw ScoreError("no sound named '" + soundName + "'");
    }
    for (std::string setting; words >> setting;) {
        std::size_t equals = setting.find('=');
        std::string key = setting.substr(0, equals);
        double value = parseNumber(equals == std::string::npos ? "" : setting.substr(equals + 1));
        if (key == "gain" && value >= 0 && value <= 1) {
            voice.gain = value;
        } else if (key == "pan" && value >= -1 && value <= 1) {
            voice.pan = value;
        } else {
            throw ScoreError("'" + setting + "': expected gain=0..1 or pan=-1..1");
        }
    }
    score.voices.push_back(voice);
}

// A comment starts with a "#" that begins a word, so that sharps like C#5 stay notes.
std::string withoutComment(const std::string& line) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '#' &&
            (at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1])))) {
            return line.substr(0, at);
        }
    }
    return line;
}

Score readScore(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw ScoreError(path + ": cannot be read");
    }
    Score score;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        try {
            line = withoutComment(line);
            std::istringstream words(line);
            std::string first;
            if (!(words >> first)) {
                continue;
            }
            std::string value;
            if (first == "tempo" && words >> value) {
                score.tempo = parseNumber(value);
            } else if (first == "beats" && words >> value) {
                score.beatsPerBar = static_cast<int>(parseNumber(value));
            } else if (first == "voice") {
                parseVoice(score, words);
            } else if (first.back() == ':') {
                std::string rest;
                std::getline(words, rest);
                parseMusicLine(score, findVoice(score, first.substr(0, first.size() - 1)), rest);
            } else {
                throw ScoreError("cannot read '" + first + "'");
            }
        } catch (const ScoreError& error) {
            throw ScoreError(path + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    if (score.tempo < 20 || score.tempo > 300 || score.beatsPerBar < 1 || score.voices.empty()) {
        throw ScoreError(path + ": needs a tempo (20..300), beats and at least one voice");
    }
    for (const Voice& voice : score.voices) {
        if (voice.bars != score.voices[0].bars || voice.bars == 0) {
            throw ScoreError(path + ": every voice must have the same number of bars");
        }
    }
    return score;
}

// ---- Synthesis ---------------------------------------------------------------------------

// Constant power: the middle is as loud as either side.
struct Pan {
    double left, right;
};

Pan panGains(double pan) {
    double angle = (pan + 1) * std::numbers::pi / 4;
    return {std::cos(angle), std::sin(angle)};
}

// The stereo ring the piece is mixed into.
struct Ring {
    std::vector<double> left, right;
    std::size_t size() const { return left.size(); }
    void add(std::size_t frame, double value, Pan pan) {
        left[frame] += value * pan.left;
        right[frame] += value * pan.right;
    }
};

// A deterministic noise source, the same in every build.
struct Noise {
    std::uint32_t state = 0x2545F491u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / (1 << 23) - 1.0;
    }
};

// Attack, decay to the sustain level while held, then a release that falls smoothly to zero.
double envelope(const Sound& sound, double t, double held) {
    auto level = [&](double at) {
        if (at < sound.attack) {
            return at / sound.attack;
        }
        if (sound.decay <= 0) {
            return 1.0;
        }
        double into = std::min((at - sound.attack) / sound.decay, 1.0);
        return 1.0 - (1.0 - sound.sustain) * (1 - (1 - into) * (1 - into));
    };
    if (t < held) {
        return level(t);
    }
    double fall = std::min((t - held) / sound.release, 1.0);
    return level(held) * (1 - fall) * (1 - fall);
}

// Amplitudes of the harmonics of each pitched timbre.
const double LEAD_HARMONICS[] = {1.0, 0.30, 0.12, 0.05, 0.02};      // soft, a wooden flute
const double PAD_HARMONICS[] = {1.0, 0.45, 0.26, 0.14, 0.08, 0.04}; // mellow strings
const double BASS_HARMONICS[] = {1.0, 0, -1.0 / 9, 0, 1.0 / 25};    // a warm triangle

// A sine and cosine turning at a steady rate: a few multiplications a sample instead of a
// sin(), which matters for the many long pad notes.
struct Phasor {
    double cosine = 1, sine = 0;
    double step, stepCos, stepSin;
    explicit Phasor(double hz)
        : step(TWO_PI * hz / SAMPLE_RATE), stepCos(std::cos(step)), stepSin(std::sin(step)) {}
    // Turns one sample on, `bend` times faster or slower than the steady rate (|bend| small).
    void turn(double bend) {
        double c = stepCos, s = stepSin;
        if (bend != 0) {
            double extra = step * bend;
            double extraCos = 1 - extra * extra / 2;
            c = stepCos * extraCos - stepSin * extra;
            s = stepSin * extraCos + stepCos * extra;
        }
        double turned = cosine * c - sine * s;
        sine = sine * c + cosine * s;
        cosine = turned;
    }
    // Rounding slowly changes the length of the phasor; set it back to 1 now and then.
    void renormalise() {
        double length = std::sqrt(cosine * cosine + sine * sine);
        cosine /= length;
        sine /= length;
    }
};

// sum of amplitude[k] * sin((k + 1) x), each harmonic from the two before it.
double harmonics(std::span<const double> amplitudes, const Phasor& x) {
    double twoCos = 2 * x.cosine;
    double previous = 0, current = x.sine, sum = 0;
    for (double amplitude : amplitudes) {
        sum += amplitude * current;
        double next = twoCos * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

// The sound of one pitch t seconds into the note; `ping` turns at 5.4 times the pitch.
double tone(Timbre timbre, const Phasor& x, const Phasor& ping, double t) {
    double octave = 2 * x.sine * x.cosine;
    switch (timbre) {
    case Timbre::Lead:
        return harmonics(LEAD_HARMONICS, x);
    case Timbre::Pad:
        return harmonics(PAD_HARMONICS, x);
    case Timbre::Bass: // with a touch of octave at the start, for small speakers
        return harmonics(BASS_HARMONICS, x) + 0.30 * octave * std::exp(-t * 6);
    case Timbre::Pluck: // a kalimba-like tine: a bright ping that settles into a sine
        return x.sine * std::exp(-t * 2.2) + 0.30 * octave * std::exp(-t * 6) +
               0.12 * ping.sine * std::exp(-t * 30);
    default:
        return 0;
    }
}

double accent(double startBeat, int beatsPerBar) {
    double inBar = std::fmod(startBeat, beatsPerBar);
    if (inBar < 1e-9) {
        return 1.0;
    }
    if (std::abs(inBar - std::round(inBar)) < 1e-9) {
        return 0.88;
    }
    return 0.76;
}

void renderPitched(Ring& dry, Ring& send, const Voice& voice, const Note& note, std::size_t start,
                   double held, double velocity) {
    const Sound& sound = *voice.sound;
    auto frames = static_cast<std::size_t>((held + sound.release) * SAMPLE_RATE);
    // The pad sounds each pitch three times, slightly detuned and spread across the field.
    struct Copy {
        double detuneCents, pan, level;
    };
    static const Copy SINGLE[] = {{0, 0, 1}};
    static const Copy ENSEMBLE[] = {{-7, -0.55, 0.36}, {0, 0, 0.36}, {7, 0.55, 0.36}};
    std::span<const Copy> copies(SINGLE);
    if (sound.timbre == Timbre::Pad) {
        copies = ENSEMBLE;
    }
    struct Oscillator {
        Phasor x, ping;
        Pan pan;
    };
    std::vector<Oscillator> oscillators;
    for (double frequency : note.frequencies) {
        for (const Copy& copy : copies) {
            double hz = frequency * std::pow(2.0, copy.detuneCents / 1200);
            Pan pan = panGains(std::clamp(voice.pan + copy.pan, -1.0, 1.0));
            oscillators.push_back(
                {Phasor(hz), Phasor(hz * 5.4), {pan.left * copy.level, pan.right * copy.level}});
        }
    }
    std::size_t frame = start % dry.size();
    for (std::size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        double left = 0, right = 0;
        for (const Oscillator& oscillator : oscillators) {
            double value = tone(sound.timbre, oscillator.x, oscillator.ping, t);
            left += value * oscillator.pan.left;
            right += value * oscillator.pan.right;
        }
        double level = envelope(sound, t, held) * voice.gain * velocity;
        dry.left[frame] += left * level;
        dry.right[frame] += right * level;
        send.left[frame] += left * level * sound.roomSend;
        send.right[frame] += right * level * sound.roomSend;
        frame = frame + 1 == dry.size() ? 0 : frame + 1;

        double bend = 0;
        if (sound.timbre == Timbre::Lead) { // a vibrato that sets in once the note has settled
            bend = 0.0035 * std::sin(TWO_PI * 5.2 * t) * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
        }
        for (Oscillator& oscillator : oscillators) {
            oscillator.x.turn(bend);
            if (sound.timbre == Timbre::Pluck) {
                oscillator.ping.turn(0);
            }
            if (i % 4096 == 4095) {
                oscillator.x.renormalise();
                oscillator.ping.renormalise();
            }
        }
    }
}

void renderDrum(Ring& dry, Ring& send, const Voice& voice, std::size_t start, double velocity,
                Noise& noise) {
    const Sound& sound = *voice.sound;
    double length = sound.timbre == Timbre::Kick ? 0.40 : 0.16;
    auto frames = static_cast<std::size_t>(length * SAMPLE_RATE);
    Pan pan = panGains(voice.pan);
    double phase = 0;
    double previous = 0;
    std::size_t frame = start % dry.size();
    for (std::size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        double value = 0;
        if (sound.timbre == Timbre::Kick) { // a soft thump falling from 95 to 48 Hz
            value = std::sin(TWO_PI * phase) * std::exp(-t * 9);
            phase += (48 + 47 * std::exp(-t * 30)) / SAMPLE_RATE;
        } else { // high-passed noise, a brush of sand
            double white = noise.next();
            value = (white - previous) * 0.5 * std::exp(-t * 45);
            previous = white;
        }
        // A fade over the last 20 ms keeps the tail from ending in a step.
        double fade = std::clamp((length - t) / 0.02, 0.0, 1.0);
        value *= envelope(sound, t, length) * fade * voice.gain * velocity;
        dry.add(frame, value, pan);
        send.add(frame, value * sound.roomSend, pan);
        frame = frame + 1 == dry.size() ? 0 : frame + 1;
    }
}

// A comb filter with a damped feedback path, the core of the room.
struct Comb {
    std::vector<double> line;
    std::size_t at = 0;
    double feedback, damp, stored = 0;
    Comb(std::size_t length, double feedbackGain, double damping)
        : line(length), feedback(feedbackGain), damp(damping) {}
    double process(double in) {
        double out = line[at];
        stored = out * (1 - damp) + stored * damp;
        line[at] = in + stored * feedback;
        at = at + 1 == line.size() ? 0 : at + 1;
        return out;
    }
};

struct Allpass {
    std::vector<double> line;
    std::size_t at = 0;
    explicit Allpass(std::size_t length) : line(length) {}
    double process(double in) {
        double delayed = line[at];
        line[at] = in + delayed * 0.5;
        at = at + 1 == line.size() ? 0 : at + 1;
        return delayed - in * 0.5;
    }
};

// One channel of the room: parallel combs into allpasses, lengths offset per channel so the
// two sides differ and the sound opens up.
struct Room {
    std::vector<Comb> combs;
    std::vector<Allpass> allpasses;
    explicit Room(std::size_t spread) {
        for (std::size_t length : {1557, 1617, 1491, 1422, 1277, 1356}) {
            combs.emplace_back(length + spread, 0.80, 0.30);
        }
        for (std::size_t length : {556, 441, 341}) {
            allpasses.emplace_back(length + spread / 2);
        }
    }
    double process(double in) {
        double sum = 0;
        for (Comb& comb : combs) {
            sum += comb.process(in);
        }
        sum /= static_cast<double>(combs.size());
        for (Allpass& allpass : allpasses) {
            sum = allpass.process(sum);
        }
        return sum;
    }
};

// Adds a ping-pong echo and a small room to the mix. Both run round the ring twice and keep
// the second round, so their state at the start is what the end of the piece left in them.
void addEchoAndRoom(Ring& mix, const Ring& send, std::size_t echoFrames) {
    const double ECHO_FEEDBACK = 0.38, ECHO_LEVEL = 0.20, ROOM_LEVEL = 0.55;
    std::size_t n = mix.size();
    std::vector<double> lineLeft(n), lineRight(n), wetLeft(n), wetRight(n);
    Room roomLeft(0), roomRight(23);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t back = i >= echoFrames ? i - echoFrames : i + n - echoFrames;
            double heardLeft = lineLeft[back], heardRight = lineRight[back];
            // Each side's echo feeds the other: the repeats bounce left and right.
            lineLeft[i] = send.left[i] + heardRight * ECHO_FEEDBACK;
            lineRight[i] = send.right[i] + heardLeft * ECHO_FEEDBACK;
            wetLeft[i] = heardLeft * ECHO_LEVEL +
                         roomLeft.process(send.left[i] + heardLeft * 0.5) * ROOM_LEVEL;
            wetRight[i] = heardRight * ECHO_LEVEL +
                          roomRight.process(send.right[i] + heardRight * 0.5) * ROOM_LEVEL;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        mix.left[i] += wetLeft[i];
        mix.right[i] += wetRight[i];
    }
}

Ring render(const Score& score) {
    double framesPerBeat = SAMPLE_RATE * 60.0 / score.tempo;
    auto frames = static_cast<std::size_t>(
        std::llround(framesPerBeat * score.beatsPerBar * score.voices[0].bars));
    Ring mix{std::vector<double>(frames), std::vector<double>(frames)};
    Ring send = mix;
    Noise noise;
    for (const Voice& voice : score.voices) {
        for (const Note& note : voice.notes) {
            auto start = static_cast<std::size_t>(std::llround(note.startBeat * framesPerBeat));
            double velocity = accent(note.startBeat, score.beatsPerBar);
            if (note.frequencies.empty()) {
                renderDrum(mix, send, voice, start, velocity, noise);
            } else {
                double held = note.lengthBeats * framesPerBeat * voice.sound->legato / SAMPLE_RATE;
                renderPitched(mix, send, voice, note, start, held, velocity);
            }
        }
    }
    // A dotted eighth: the echoes fall between the notes.
    addEchoAndRoom(mix, send, static_cast<std::size_t>(std::llround(framesPerBeat * 0.75)));
    return mix;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::vector<std::uint8_t> encodeWav(const Ring& mix) {
    double peak = 0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    }
    double scale = peak > 0 ? PEAK * 32767 / peak : 0;
    auto dataBytes = static_cast<std::uint32_t>(mix.size() * 4);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 2);
    put32(out, SAMPLE_RATE);
    put32(out, SAMPLE_RATE * 4);
    put16(out, 4);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        for (double value : {mix.left[i], mix.right[i]}) {
            auto sample = static_cast<std::int16_t>(std::lround(value * scale));
            put16(out, static_cast<std::uint16_t>(sample));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: render_music <score> <out.wav>\n";
        return 2;
    }
    try {
        std::vector<std::uint8_t> wav = encodeWav(render(readScore(argv[1])));
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()),
                  static_cast<std::streamsize>(wav.size()));
        if (!out) {
            throw ScoreError(std::string(argv[2]) + ": cannot be written");
        }
    } catch (const ScoreError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}

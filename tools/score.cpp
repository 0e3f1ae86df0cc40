/*
 * Reads a score written as text, line by line, into a Score, and refuses it with a ScoreError at
 * the first thing that does not fit. readScore hands each line to parseLine, which picks a parser
 * by the line's first word; these fill one shared Score, whose last section is the one that music
 * goes into. Order matters: voices and beats stand before the music, and a form line can name just
 * the sections above it. Checks that need the whole score, such as equal bar counts, run after the
 * last line.
 */
#include "tools/score.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

double parseNumber(const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stod stops at the first character it cannot use, so "120x" reads as 120 with three of four
    // characters used and is refused here. It also accepts "inf" and "nan", which isfinite turns
    // away.
    if (used != text.size() || !std::isfinite(value)) {
        throw ScoreError("'" + text + "' is not a number");
    }
    return value;
}

// "F#4", "Bb3", "A4" → its MIDI number (A4 = 69).
int parsePitch(const std::string& text) {
    static const int SEMITONE[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    std::size_t at = 0;
    if (text.empty() || text[0] < 'A' || text[0] > 'G') {
        throw ScoreError("'" + text + "' is not a pitch");
    }
    int semitone = SEMITONE[text[at++] - 'A'];
    if (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
        semitone += text[at++] == '#' ? 1 : -1;
    }
    // Exactly one character must be left, the octave digit. The length test comes first, so
    // text[at] is read only where a character stands: "C" and "C10" both fail on the length.
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '8') {
        throw ScoreError("'" + text + "' is not a pitch");
    }
    // "Bb3" gives (3 + 1) * 12 + 11 - 1 = 58. Results run from 11 (Cb0) to 120 (B#8), so they fit
    // the byte compileScore puts them in.
    return (text[at] - '0' + 1) * 12 + semitone;
}

// LETTERS and BEATS are matched by position, with "q" as one beat: "q." gives 1 * 1.5 = 1.5 and
// "s" gives 0.25.
double parseLength(const std::string& text) {
    static const std::string LETTERS = "whqes";
    static const double BEATS[] = {4, 2, 1, 0.5, 0.25};
    std::size_t kind = text.empty() ? std::string::npos : LETTERS.find(text[0]);
    if (kind == std::string::npos || text.size() > 2 || (text.size() == 2 && text[1] != '.')) {
        throw ScoreError("'" + text + "' is not a length (w h q e s, a dot adds half)");
    }
    return BEATS[kind] * (text.size() == 2 ? 1.5 : 1.0);
}

std::size_t findVoice(const Score& score, const std::string& name) {
    for (std::size_t i = 0; i < score.voices.size(); ++i) {
        if (score.voices[i].name == name) {
            return i;
        }
    }
    throw ScoreError("no voice named '" + name + "'");
}

std::size_t findSection(const Score& score, const std::string& name) {
    for (std::size_t i = 0; i < score.sections.size(); ++i) {
        if (score.sections[i].name == name) {
            return i;
        }
    }
    throw ScoreError("no section named '" + name + "'");
}

// Beats are counted from the start of the section, not of the bar: with four beats to a bar, the
// third bar must close at (2 + 1) * 4 = 12.
void endBar(const Score& score, Part& part, const std::string& voice) {
    const double expected = (part.bars + 1) * score.beatsPerBar;
    if (std::abs(part.beats - expected) > 1e-9) {
        throw ScoreError("bar " + std::to_string(part.bars + 1) + " of " + voice + " holds " +
                         std::to_string(part.beats - part.bars * score.beatsPerBar) +
                         " beats, not " + std::to_string(score.beatsPerBar));
    }
    ++part.bars;
}

// "C4+E4:q" becomes pitches 60 and 64 with a length of 1. Both "x" and "r" come back without
// pitches, so the caller has to look at the word itself to tell a hit from a rest.
Note parseNote(const std::string& word, double at) {
    const std::size_t colon = word.find(':');
    if (colon == std::string::npos) {
        throw ScoreError("'" + word + "' is not PITCH:LENGTH");
    }
    const std::string pitches = word.substr(0, colon);
    Note note{at, parseLength(word.substr(colon + 1)), {}};
    if (pitches != "x" && pitches != "r") {
        std::istringstream chord(pitches);
        for (std::string pitch; std::getline(chord, pitch, '+');) {
            note.pitches.push_back(parsePitch(pitch));
        }
        // compileScore copies the pitches by index with no check of its own, so the limit has to
        // hold here.
        if (note.pitches.empty() || note.pitches.size() > MAX_PITCHES) {
            throw ScoreError("'" + word + "': one to " + std::to_string(MAX_PITCHES) +
                             " pitches at once");
        }
    }
    return note;
}

void parseMusicLine(Score& score, std::size_t voice, const std::string& rest) {
    if (score.beatsPerBar <= 0) {
        throw ScoreError("beats must come before the music");
    }
    if (score.sections.empty()) {
        score.sections.push_back({"", {}});
    }
    Section& section = score.sections.back();
    section.parts.resize(score.voices.size());
    // The Part keeps the beats and bars reached so far, so a voice can go on over several lines of
    // one section.
    Part& part = section.parts[voice];
    const Sound& sound = SOUNDS[score.voices[voice].sound];
    const bool drum = sound.timbre == Timbre::Kick || sound.timbre == Timbre::Shaker;
    std::istringstream words(rest);
    std::string word;
    // True once a note or rest has come since the last bar line. Leading or doubled "|" thus count
    // no bar, and a line that ends without one still has its last bar checked.
    bool barOpen = false;
    while (words >> word) {
        if (word == "|") {
            if (barOpen) {
                endBar(score, part, score.voices[voice].name);
            }
            barOpen = false;
            continue;
        }
        Note note = parseNote(word, part.beats);
        // The time moves on before rests are skipped, since a rest fills its share of the bar but
        // leaves no note.
        part.beats += note.lengthBeats;
        barOpen = true;
        if (word.rfind("r:", 0) == 0) {
            continue;
        }
        if (drum != note.pitches.empty()) {
            throw ScoreError("'" + word + "': " + sound.name +
                             (drum ? " plays hits (x), not pitches" : " plays pitches, not hits"));
        }
        part.notes.push_back(note);
    }
    if (barOpen) {
        endBar(score, part, score.voices[voice].name);
    }
}

void parseVoice(Score& score, std::istringstream& words) {
    Voice voice;
    std::string soundName;
    if (!(words >> voice.name >> soundName)) {
        throw ScoreError("expected: voice NAME SOUND gain=G pan=P");
    }
    std::size_t sound = 0;
    while (sound < SOUNDS.size() && soundName != SOUNDS[sound].name) {
        ++sound;
    }
    if (sound == SOUNDS.size()) {
        throw ScoreError("no sound named '" + soundName + "'");
    }
    voice.sound = sound;
    for (std::string setting; words >> setting;) {
        const std::size_t equals = setting.find('=');
        const std::string key = setting.substr(0, equals);
        const double value =
            parseNumber(equals == std::string::npos ? "" : setting.substr(equals + 1));
        if (key == "gain" && value >= 0 && value <= 1) {
            voice.gain = value;
        } else if (key == "pan" && value >= -1 && value <= 1) {
            voice.pan = value;
        } else {
            throw ScoreError("'" + setting + "': expected gain=0..1 or pan=-1..1");
        }
    }
    // Sections hold one Part for each voice, indexed by voice, so the list of voices is closed
    // once the first section exists.
    if (!score.sections.empty()) {
        throw ScoreError("voices must come before the music");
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

void parseLine(Score& score, const std::string& line) {
    std::istringstream words(withoutComment(line));
    std::string first, value;
    if (!(words >> first)) {
        return;
    }
    if (first == "tempo" && words >> value) {
        score.tempo = parseNumber(value);
    } else if (first == "beats" && words >> value) {
        score.beatsPerBar = static_cast<int>(parseNumber(value));
    } else if (first == "voice") {
        parseVoice(score, words);
    } else if (first == "section" && words >> value) {
        for (const Section& section : score.sections) {
            if (section.name == value) {
                throw ScoreError("a second section named '" + value + "'");
            }
        }
        score.sections.push_back({value, std::vector<Part>(score.voices.size())});
    } else if (first == "form:") {
        while (words >> value) {
            // Names are looked up as the line is read. Several form lines add up, and a section
            // named twice is played twice.
            score.form.push_back(findSection(score, value));
        }
    } else if (first.back() == ':') {
        std::string rest;
        std::getline(words, rest);
        parseMusicLine(score, findVoice(score, first.substr(0, first.size() - 1)), rest);
    } else {
        throw ScoreError("cannot read '" + first + "'");
    }
}

// Every voice that plays in a section plays all of its bars.
int sectionBars(const Section& section) {
    int bars = 0;
    for (const Part& part : section.parts) {
        // Zero bars mean the voice is silent here, which is allowed: 8, 0 and 8 pass, 8 and 4 do
        // not.
        if (part.bars != 0 && bars != 0 && part.bars != bars) {
            throw ScoreError("section '" + section.name +
                             "': every voice that plays in it must have the same number of bars");
        }
        bars = std::max(bars, part.bars);
    }
    if (bars == 0) {
        throw ScoreError("section '" + section.name + "' has no music");
    }
    return bars;
}

} // namespace

Score readScore(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw ScoreError(path + ": cannot be read");
    }
    Score score;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        try {
            parseLine(score, line);
        } catch (const ScoreError& error) {
            throw ScoreError(path + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    try {
        // Tempo and beats start at zero, so a missing line fails the same range test as a bad
        // value.
        if (score.tempo < 20 || score.tempo > 300 || score.beatsPerBar < 1 ||
            score.voices.empty() || score.voices.size() > 255) {
            throw ScoreError("needs a tempo (20..300), beats and one to 255 voices");
        }
        for (Section& section : score.sections) {
            section.parts.resize(score.voices.size());
            sectionBars(section);
        }
        // Without a form the sections are played once each, in file order. The form then stays
        // empty only if there are no sections.
        if (score.form.empty()) {
            for (std::size_t i = 0; i < score.sections.size(); ++i) {
                score.form.push_back(i);
            }
        }
        if (score.form.empty()) {
            throw ScoreError("no music");
        }
    } catch (const ScoreError& error) {
        throw ScoreError(path + ": " + error.what());
    }
    return score;
}

// The score's text (see theme.score for its form) and its compiling into the carried piece.
// Build-time only: the editions carry the compiled piece, never the text.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/music_synth.h"

struct ScoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Note {
    double startBeat;
    double lengthBeats;
    std::vector<int> pitches; // MIDI numbers; empty for a drum hit
};

// One voice's bars in one section.
struct Part {
    std::vector<Note> notes;
    double beats = 0;
    int bars = 0;
};

struct Voice {
    std::string name;
    std::size_t sound = 0;
    double gain = 1;
    double pan = 0;
};

struct Section {
    std::string name;
    std::vector<Part> parts; // one for each voice, empty where the voice rests
};

struct Score {
    double tempo = 0;
    int beatsPerBar = 0;
    std::vector<Voice> voices;
    std::vector<Section> sections;
    std::vector<std::size_t> form; // the sections in the order they are played
};

Score readScore(const std::string& path);
Piece compileScore(const Score& score);

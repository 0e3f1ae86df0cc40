// A scripted stand-in for the window side of the platform: the game logic runs headless
// against it, with key taps fed from a script, a virtual clock behind sleepMs, a chosen
// random sequence, a log of every kit and service call, and the real software framebuffer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/kit.h"
#include "platform/services.h"

// One step of a key script. A step is taken once the game has settled: it has made
// SETTLE_QUERIES key queries since the previous step, so its loop has run several passes.
struct ScriptStep {
    std::vector<int> taps;            // keys that go down once each
    std::function<void()> check = {}; // runs when the step is taken, before its taps
    bool duringSleep = false;         // taken inside the game's next sleepMs instead
};

constexpr int SETTLE_QUERIES = 50;

// Thrown from keyTapped when the script has run out and the game keeps polling: a test that
// expects a loop to end fails instead of hanging, and one that wants to stop a loop midway
// catches it.
struct ScriptExhausted {};

// A fresh run: black canvas, empty logs, no pending taps, clock at 0, music off, the random
// source counting 0, 1, 2, ..., the calendar at second 0.
void resetScriptedPlatform();
void scriptKeys(std::vector<ScriptStep> steps);
// Marks `key` as tapped right now, as if pressed before the next query.
void tapNow(int key);
void scriptRandom(std::function<int()> source);
// The calendar time, in whole seconds, that seedRandom reads. seedRandom replaces the random
// source with a sequence of that second alone, like the C library's rand after srand.
void setCalendarSeconds(long long seconds);

// Every kit and service call but key queries, in order, e.g. "setFillColor(FFFFFF)",
// "fillRect(0,0,1399,819)", "drawText(50,50,随机地图)", "putImage(26,26,26x26,CC0020)",
// "sleepMs(1000)", "nextRandom()=7".
const std::vector<std::string>& kitLog();
void clearKitLog();
// Every key query in order, as "87" or "87!" when it reported a tap.
const std::vector<std::string>& keyLog();

long long virtualClockMs();
bool musicPlaying();
// How many times startMusic has been called since the reset.
int musicStarts();

// UTF-8 form of a wide text, for messages and log lines.
std::string narrowUtf8(std::wstring_view text);

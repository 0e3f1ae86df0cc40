/*
 * Replaces the platform functions the game calls with versions a test can script and inspect.
 * Calls to the kit and the services are logged, and drawing is passed on to the canvas as well. A
 * test resets everything, queues steps with scriptKeys and runs the game, whose own calls to
 * keyTapped and sleepMs move the script forward. All state is file-wide and survives from test to
 * test, so resetScriptedPlatform has to come first.
 */
#include "tests/support/scripted_platform.h"

#include <array>
#include <cstdio>
#include <deque>

#include "platform/utf8.h"

namespace {

// Key queries allowed since the last step. A game loop waiting for a key the script never sends
// then ends in ScriptExhausted instead of running for ever.
constexpr int EXHAUSTED_QUERIES = 100000;

std::vector<std::string> kitCalls;
std::vector<std::string> keyQueries;
std::deque<ScriptStep> steps;
// Indexed by key code. A mark stays until that key is queried, and at() throws for a code outside
// 0 to 255.
std::array<bool, 256> marked{};
int queriesSinceStep = 0;
long long clockMs = 0;
bool playing = false;
int starts = 0;
// Empty until a reset, scriptRandom or seedRandom fills it; nextRandom throws before that.
std::function<int()> randomSource;
long long calendarSeconds = 0;

std::string hex(unsigned value) {
    char buffer[16];
    // Six digits at least, padded with zeros: 255 gives 0000FF.
    std::snprintf(buffer, sizeof buffer, "%06X", value);
    return buffer;
}

void log(std::string line) {
    kitCalls.push_back(std::move(line));
}

void takeStep() {
    // The step leaves the queue before its check runs, so the check may itself call scriptKeys
    // without destroying the step in use.
    ScriptStep step = std::move(steps.front());
    steps.pop_front();
    queriesSinceStep = 0;
    // The check comes before the taps are marked, so it sees the game as it stood before these
    // keys.
    if (step.check) {
        step.check();
    }
    for (int key : step.taps) {
        marked.at(key) = true;
    }
}

} // namespace

std::string narrowUtf8(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        appendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
}

void resetScriptedPlatform() {
    canvasReset();
    kitCalls.clear();
    keyQueries.clear();
    steps.clear();
    marked.fill(false);
    queriesSinceStep = 0;
    clockMs = 0;
    playing = false;
    starts = 0;
    // Counts 0, 1, 2 up to 32767 and starts again, until scriptRandom or seedRandom puts another
    // source in its place.
    randomSource = [next = 0]() mutable { return next++ % 32768; };
    calendarSeconds = 0;
}

void scriptKeys(std::vector<ScriptStep> script) {
    // Steps still waiting are dropped, but keys already marked stay marked.
    steps.assign(std::make_move_iterator(script.begin()), std::make_move_iterator(script.end()));
    queriesSinceStep = 0;
}

void tapNow(int key) {
    marked.at(key) = true;
}

void scriptRandom(std::function<int()> source) {
    randomSource = std::move(source);
}

void setCalendarSeconds(long long seconds) {
    // Takes effect at the next seedRandom, which copies the value.
    calendarSeconds = seconds;
}

const std::vector<std::string>& kitLog() {
    return kitCalls;
}
void clearKitLog() {
    kitCalls.clear();
}
const std::vector<std::string>& keyLog() {
    return keyQueries;
}
long long virtualClockMs() {
    return clockMs;
}
bool musicPlaying() {
    return playing;
}
int musicStarts() {
    return starts;
}

// The kit: each call is logged, then drawn by the real framebuffer.

void openWindow(int width, int height, int flags) {
    log("openWindow(" + std::to_string(width) + "," + std::to_string(height) + "," +
        std::to_string(flags) + ")");
}

void closeWindow() {
    log("closeWindow()");
}

void setLineColor(Color color) {
    log("setLineColor(" + hex(color) + ")");
    canvasSetLineColor(color);
}

void setFillColor(Color color) {
    log("setFillColor(" + hex(color) + ")");
    canvasSetFillColor(color);
}

void setTextColor(Color color) {
    log("setTextColor(" + hex(color) + ")");
    canvasSetTextColor(color);
}

void setTextBackColor(Color color) {
    log("setTextBackColor(" + hex(color) + ")");
    canvasSetTextBackColor(color);
}

void setTextStyle(int height, int width, std::wstring_view face) {
    log("setTextStyle(" + std::to_string(height) + "," + std::to_string(width) + "," +
        narrowUtf8(face) + ")");
    canvasSetTextStyle(height, width, face);
}

void fillRect(int left, int top, int right, int bottom) {
    log("fillRect(" + std::to_string(left) + "," + std::to_string(top) + "," +
        std::to_string(right) + "," + std::to_string(bottom) + ")");
    canvasFillRect(left, top, right, bottom);
}

void drawText(int x, int y, std::wstring_view text) {
    log("drawText(" + std::to_string(x) + "," + std::to_string(y) + "," + narrowUtf8(text) + ")");
    canvasDrawText(x, y, text);
}

void loadImageResource(IMAGE* image, std::wstring_view type, std::wstring_view name, int width,
                       int height, bool resize) {
    log("loadImageResource(" + narrowUtf8(type) + "," + narrowUtf8(name) + "," +
        std::to_string(width) + "," + std::to_string(height) + "," + (resize ? "1" : "0") + ")");
    canvasLoadImageResource(image, type, name, width, height, resize);
}

void putImage(int x, int y, const IMAGE* image, std::uint32_t op) {
    // The image is read for its size, so it must not be null. op appears in the log only; the
    // canvas does not receive it.
    log("putImage(" + std::to_string(x) + "," + std::to_string(y) + "," +
        std::to_string(image->width) + "x" + std::to_string(image->height) + "," + hex(op) + ")");
    canvasPutImage(x, y, image);
}

// The services.

bool keyTapped(int key) {
    // A step waits for SETTLE_QUERIES queries after the last one, giving the game time to act on
    // earlier keys. Only the front step is looked at, so one meant for a sleep holds back those
    // behind it until sleepMs is called.
    if (!steps.empty() && !steps.front().duringSleep && queriesSinceStep >= SETTLE_QUERIES) {
        takeStep();
    }
    if (++queriesSinceStep > EXHAUSTED_QUERIES) {
        throw ScriptExhausted{};
    }
    bool tapped = marked.at(key);
    // A tap is reported once; the next query of the same key gives false.
    marked.at(key) = false;
    keyQueries.push_back(std::to_string(key) + (tapped ? "!" : ""));
    return tapped;
}

void startMusic() {
    log("startMusic()");
    playing = true;
    ++starts;
}

void stopMusic() {
    log("stopMusic()");
    playing = false;
}

void sleepMs(int ms) {
    log("sleepMs(" + std::to_string(ms) + ")");
    // Only the virtual clock moves, so the call returns at once.
    clockMs += ms;
    // Sleep steps in a row are all taken in one call. Their taps are seen by later key queries.
    while (!steps.empty() && steps.front().duringSleep) {
        takeStep();
    }
}

void seedRandom() {
    log("seedRandom()");
    // The state starts from a copy of the set second, so equal seconds give equal sequences.
    randomSource = [state = static_cast<unsigned long long>(calendarSeconds)]() mutable {
        state = state * 214013 + 2531011;
        // Keeps 15 bits, so values run from 0 to 32767. From second 0 the first state is 2531011,
        // which gives 38.
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
}

int nextRandom() {
    int value = randomSource();
    log("nextRandom()=" + std::to_string(value));
    return value;
}

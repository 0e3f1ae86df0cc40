// The real binary on a virtual X server: the window, the first screen, keys, signals and music.
#include "board_view.h"
#include "harness.h"
#include "tests/support/temp_folder.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace e2e;

namespace {

// Splits at line feeds and drops one carriage return before each. A line feed at the very end adds
// no empty line, but empty lines between others count: "a\r\n\nb\n" gives "a", "" and "b". Empty
// text gives no lines, so a size of 1 also proves that something was written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.push_back(line);
        start = end + 1;
    }
    return result;
}

} // namespace

TEST(Startup, WithoutDisplayExitsWithStatusOneAndOneLine) {
    GameRun game(nullptr);
    const auto status = game.waitExit(Millis(10000));
    ASSERT_TRUE(status.has_value()) << "still running without a display";
    EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, 1);
    // Read after the exit, when the program can add nothing more to it.
    const std::string errors = game.standardError();
    const auto text = lines(errors);
    ASSERT_EQ(text.size(), 1u) << errors;
    EXPECT_GT(text[0].size(), 10u) << "too short to name the cause: " << errors;
}

// The music is started before the window is opened, and its device is opened meanwhile on a
// thread of its own: an end either way is the usual one, with the music off as with it on.
TEST(Startup, WithTheMusicOnOrOffTheGameEndsAsUsual) {
    VirtualDisplay display;
    for (const char* ini : {"[Settings]\nbgm=0\n", "[Settings]\nbgm=1\n"}) {
        SCOPED_TRACE(ini);
        GameOptions options;
        options.ini = ini;
        // The machine's own sound, which takes its time to open or to fail.
        options.environment["SDL_AUDIODRIVER"] = std::nullopt;
        {
            // The block ends this run's GameRun before the session below starts the program again
            // with the same options.
            GameRun game(nullptr, options);
            const auto status = game.waitExit(Millis(10000));
            ASSERT_TRUE(status.has_value()) << "still running without a display";
            EXPECT_TRUE(status->exited && status->code == 1);
            EXPECT_EQ(lines(game.standardError()).size(), 1u) << game.standardError();
        }
        // The same settings with a window: here the end must come from Esc with status 0, and
        // standard error must stay empty whether or not the sound device could be opened.
        Session session(options);
        ASSERT_NE(session.window, NO_WINDOW);
        session.tap(XK_Escape);
        const auto status = session.game.waitExit(Millis(10000));
        ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
        EXPECT_TRUE(status->exited && status->code == 0);
        EXPECT_EQ(session.game.standardError(), "");
    }
}

// With the music on and a sound device that hangs in its opening (an ALSA device of the test's
// own, writing to a FIFO that nobody reads), the start without a display still ends with its
// one line and status 1, within a second.
TEST(Startup, WithoutDisplayASoundDeviceThatHangsDoesNotHoldTheEnd) {
    const auto folder = makeTempFolder("warrens-e2e-hanging-sound");
    const auto fifo = folder / "device";
    // Opening a FIFO for writing blocks until some process opens it for reading, which is what
    // makes the device hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the game can read it. The default device passes its samples to the null device and
    // also copies them to the FIFO.
    std::ofstream(folder / "asound.conf")
        << "pcm.null { type null }\npcm.!default { type file slave.pcm \"null\" file \""
        << fifo.string() << "\" format \"raw\" }\n";
    GameOptions options;
    options.ini = "[Settings]\nbgm=1\n";
    options.environment["SDL_AUDIODRIVER"] = "alsa";
    options.environment["ALSA_CONFIG_PATH"] = (folder / "asound.conf").string();
    const auto began = std::chrono::steady_clock::now();
    GameRun game(nullptr, options);
    // The wait is much longer than the second allowed below, so a late end is still reported with
    // its status and its time instead of as no end at all.
    const auto status = game.waitExit(Millis(10000));
    const auto took = std::chrono::steady_clock::now() - began;
    // Removed before the assertions, since a failed ASSERT returns from the test at once and would
    // leave the folder behind.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(status.has_value()) << "still running without a display";
    EXPECT_TRUE(status->exited && status->code == 1);
    EXPECT_EQ(lines(game.standardError()).size(), 1u) << game.standardError();
    EXPECT_LT(took, std::chrono::seconds(1));
}

// Each case breaks the opening of the window in one way, or two in the case with both displays
// dead, and looks for the matching text in the single line of errors. A null mustNotSay or
// alsoSays leaves out that check.
TEST(Startup, AWindowThatCannotOpenIsExplainedByItsRealCauseInOneLine) {
    VirtualDisplay display;
    // The test does not create this directory, so a Wayland socket looked for in it cannot be
    // found.
    const std::string nowhere = std::filesystem::temp_directory_path() / "warrens-e2e-no-such-dir";
    const struct {
        const char* name;
        bool withDisplay;
        std::map<std::string, std::optional<std::string>> environment;
        const char* says;
        const char* mustNotSay;
        const char* alsoSays = nullptr;
    } cases[] = {
        {"an unknown SDL_VIDEODRIVER",
         true,
         {{"SDL_VIDEODRIVER", "bogus"}},
         "SDL_VIDEODRIVER=bogus names no video driver",
         "display :"},
        {"a dead WAYLAND_DISPLAY without XDG_RUNTIME_DIR",
         false,
         {{"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", std::nullopt}},
         "cannot find the Wayland display wayland-7 (XDG_RUNTIME_DIR is not set)",
         nullptr},
        {"a dead WAYLAND_DISPLAY",
         false,
         {{"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", nowhere}},
         "cannot reach the Wayland display wayland-7",
         nullptr},
        {"a dead DISPLAY",
         false,
         {{"DISPLAY", ":99999"}},
         "cannot reach the X display :99999",
         nullptr},
        {"a dead DISPLAY and a dead WAYLAND_DISPLAY: both causes, in the one line",
         false,
         {{"DISPLAY", ":99999"}, {"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", nowhere}},
         "cannot reach the X display :99999",
         nullptr,
         "cannot reach the Wayland display wayland-7"},
        {"SDL_VIDEODRIVER=x11 without DISPLAY",
         false,
         {{"SDL_VIDEODRIVER", "x11"}},
         "DISPLAY is not set",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameOptions options;
        options.environment = c.environment;
        // Only the case with the unknown driver gets a working display: its message has to blame
        // the driver, and mustNotSay catches one that blames the display. The others run with
        // nullptr and have just the addresses in their own environment.
        GameRun game(c.withDisplay ? &display : nullptr, options);
        const auto status = game.waitExit(Millis(10000));
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_TRUE(status->exited && status->code == 1);
        const std::string errors = game.standardError();
        // Holds for the case with two causes as well, so both texts have to share one line.
        EXPECT_EQ(lines(errors).size(), 1u) << errors;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        if (c.mustNotSay != nullptr) {
            EXPECT_EQ(errors.find(c.mustNotSay), std::string::npos) << errors;
        }
        if (c.alsoSays != nullptr) {
            EXPECT_NE(errors.find(c.alsoSays), std::string::npos) << errors;
        }
    }
}

// A program started with its standard streams closed gets its first files on them: the X
// connection on 2, say, and a warning for stderr then goes into the X protocol, which leaves
// Xlib waiting for an answer that never comes. The warning here: the Kai face is not there.
TEST(Startup, StartedWithItsStandardStreamsClosedItStillEndsOnEsc) {
    // mkdtemp replaces the six X characters in place, so made holds the real path only after the
    // call below.
    std::string made = (std::filesystem::temp_directory_path() / "warrens-e2e-streams-XXXXXX");
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::filesystem::path root = made;
    const std::filesystem::path fonts = root / "no-kai.conf";
    // The system's font configuration is included and one font file is then rejected, so the other
    // faces stay available and the program can still draw its menu.
    std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                            "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                            "<selectfont><rejectfont><glob>*/ukai.ttc</glob></rejectfont>"
                            "</selectfont>\n</fontconfig>\n";
    const std::filesystem::path closing = root / "closing.sh";
    // The final exec replaces the shell by the game under the same process id. The descriptors
    // read through /proc, the wait and the exit status therefore belong to the game and not to a
    // shell around it.
    std::ofstream(closing) << "#!/bin/sh\nexec 0<&- 1>&- 2>&-\nexec \"$WARRENS_UNDER_TEST\"\n";
    // Without the execute permission the script could not be started as the program.
    std::filesystem::permissions(closing, std::filesystem::perms::owner_all);
    const struct {
        const char* name;
        bool closed;
    } cases[] = {
        {"streams open, for comparison: the warning is there to be written", false},
        {"streams closed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameOptions options;
        // The script finds the game through WARRENS_UNDER_TEST; the run with open streams starts
        // the binary directly and gets the variable as well, so the environment is the same in
        // both.
        options.environment = {{"FONTCONFIG_FILE", fonts.string()},
                               {"WARRENS_UNDER_TEST", std::string(EDITION.binary)}};
        if (c.closed) {
            options.binary = closing;
        }
        Session session(options);
        ASSERT_NE(session.window, NO_WINDOW);
        // The descriptors are looked at only once the menu is drawn, when the start is over.
        ASSERT_TRUE(waitForBox(session, 500, 1));
        for (int stream = 0; stream <= 2; ++stream) {
            std::error_code error;
            const std::string target = std::filesystem::read_symlink(
                "/proc/" + std::to_string(session.game.pid()) + "/fd/" + std::to_string(stream),
                error);
            // With the streams open only descriptor 0 is /dev/null. With them closed all three
            // must be, and as the script hands over none of them, the program has to have opened
            // them itself.
            EXPECT_EQ(target == "/dev/null", c.closed || stream == 0)
                << "descriptor " << stream << " is " << target;
        }
        session.tap(XK_Escape);
        // A hang shows as no end at all: the bound is generous.
        const auto status = session.game.waitExit(Millis(20000));
        ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
        EXPECT_TRUE(status->exited && status->code == 0)
            << "ended by signal " << status->signal << " or status " << status->code;
        // Proves that the font configuration does provoke the warning; without this check the
        // closed case could pass with nothing to write. In the closed case there is no stream left
        // to read it from.
        if (!c.closed) {
            EXPECT_NE(session.game.standardError().find("not found"), std::string::npos)
                << session.game.standardError();
        }
    }
    std::filesystem::remove_all(root);
}

TEST(Startup, WindowIsTitledWarrensAndHasTheDrawingAreaSize) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    EXPECT_EQ(windowTitle(session.x(), session.window), "warrens");
    const Rect geometry = windowGeometry(session.x(), session.window);
    EXPECT_EQ(geometry.width, 1400);
    EXPECT_EQ(geometry.height, 820);
}

TEST(Startup, FirstRunShowsTheChineseMenuAndCreatesTheSettingsFile) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    // Waiting for the box makes sure that the menu is drawn before the picture is taken.
    ASSERT_TRUE(waitForBox(session, 500, 1));
    const Picture picture = session.grab();
    // Below the title nothing is drawn right of the English box column or below the fourth line.
    EXPECT_TRUE(picture.all({1021, 30, 379, 790}, WHITE));
    // The rectangle runs to the window's edges, 450 + 370 = 820 and 1400 across, so a single stray
    // pixel below the lines fails the test.
    EXPECT_TRUE(picture.all({0, 450, 1400, 370}, WHITE));
    // The title in black along the top, the four lines in the menu's blue left of the box.
    EXPECT_GT(countIf(picture, {0, 0, 1400, 30}, [](Color c) { return c == BLACK; }), 200);
    // Counts with a lower bound instead of an exact picture, so the test does not hang on how the
    // glyphs are rendered.
    EXPECT_GT(countIf(picture, {50, 50, 440, 360}, [](Color c) { return c == MENU_BLUE; }), 1000);

    // The game is still running here: the file has to be written by the time the menu is up, not
    // at the end.
    const auto ini = session.game.readFile("warrens.ini");
    ASSERT_TRUE(ini.has_value()) << "warrens.ini not created";
    EXPECT_EQ(lines(*ini),
              (std::vector<std::string>{"[Settings]", "language=0", "random map=0", "bgm=0"}));
}

TEST(Keys, AnEnglishFileMovesTheBoxToItsColumnAndEscLeavesTheFileAsItWas) {
    // The comment, the carriage returns and the uneven spaces around the equals signs would hardly
    // survive a rewrite of the file, so the comparison at the end notices one even if the values
    // stay the same.
    const std::string ini = "; mine\r\n[Settings]\r\nlanguage = 1\r\nrandom map=2\r\nbgm=0\r\n";
    GameOptions options;
    options.ini = ini;
    Session session(options);
    ASSERT_NE(session.window, NO_WINDOW);
    // With language = 1 the box is expected at x 1000, not at the 500 of a first run.
    ASSERT_TRUE(session.waitFor(boxInside(1000, 1), MENU_BLUE));
    session.tap(XK_s);
    ASSERT_TRUE(session.waitFor(boxInside(1000, 2), MENU_BLUE));
    // Checked only after row 2 has turned blue, so the move has been drawn; row 1 must then be
    // white throughout.
    EXPECT_TRUE(session.grab().all(boxInside(1000, 1), WHITE)) << "the box left row 1";
    session.tap(XK_Escape);
    const auto status = session.game.waitExit();
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_TRUE(status->exited && status->code == 0);
    // Compared byte by byte, line endings included.
    EXPECT_EQ(session.game.readFile("warrens.ini"), ini);
}

TEST(Keys, AHeldKeyRepeats) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    // The key stays down during the whole wait. The box starts in row 1 and the press itself
    // brings it to row 2, so row 3 is reached only through a repeat.
    pressKey(session.x(), XK_s);
    const bool reachedLastRow = waitForBox(session, 500, 3);
    // Released before the result is judged, so the key does not stay down on the display when the
    // test fails.
    releaseKey(session.x(), XK_s);
    EXPECT_TRUE(reachedLastRow) << "one press of S without its repeats moves one row only";
}

TEST(Ending, SigtermEndsTheProgram) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    session.game.sendSignal(SIGTERM);
    // Any end within three seconds will do, by the signal or by an exit of the program's own, so
    // the status is not examined.
    EXPECT_TRUE(session.game.waitExit(Millis(3000)).has_value());
}

TEST(Ending, InterruptAndCloseRequestAreIgnored) {
    const struct {
        const char* name;
        std::function<void(Session&)> disturb;
    } cases[] = {
        {"SIGINT", [](Session& s) { s.game.sendSignal(SIGINT); }},
        {"WM_DELETE_WINDOW", [](Session& s) { sendCloseRequest(s.x(), s.window); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a session of its own, so what one disturbance does cannot carry over into
        // the next.
        Session session;
        ASSERT_NE(session.window, NO_WINDOW);
        ASSERT_TRUE(waitForBox(session, 500, 1));
        c.disturb(session);
        // The game still answers afterwards, so it has handled what came before the key.
        session.tap(XK_s);
        EXPECT_TRUE(waitForBox(session, 500, 2));
        EXPECT_TRUE(session.game.running());
        EXPECT_TRUE(windowExists(session.x(), session.window));
        // Status 0 after Esc shows that the key ended the program and the earlier signal or
        // request did not.
        session.tap(XK_Escape);
        const auto status = session.game.waitExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->exited && status->code == 0);
    }
}

TEST(Music, OnInTheSettingsFileWritesNonSilentSamples) {
    GameOptions options;
    options.ini = "[Settings]\nbgm=1\n";
    // SDL's disk driver writes the raw samples to a file instead of a sound card, so the test can
    // read what was played.
    options.audioDriver = "disk";
    Session session(options);
    ASSERT_NE(session.window, NO_WINDOW);
    // Half a second of 16-bit stereo at 44.1 kHz, of which some samples are far from zero.
    const std::size_t wanted = 44100 * 4 / 2;
    // Both counts live outside the condition, so the values of its last try serve the expectations
    // below and show which of the two fell short. The result of waitUntil is therefore not needed.
    std::size_t loud = 0;
    std::size_t size = 0;
    waitUntil(
        [&] {
            // The file grows while the game plays, so each try reads it again from the start and
            // counts afresh.
            std::ifstream in(session.game.audioFile(), std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            size = bytes.size();
            loud = 0;
            // Steps by whole samples of two bytes; a last odd byte, from a write caught halfway,
            // is left out.
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                std::int16_t sample;
                // Copied because a char buffer may not be read through an int16_t pointer.
                std::memcpy(&sample, &bytes[i], 2);
                // The comparison adds 1 or 0. Samples from -1000 to 1000 count as quiet.
                loud += sample > 1000 || sample < -1000;
            }
            return size >= wanted && loud > 100;
        },
        Millis(8000), Millis(50));
    EXPECT_GE(size, wanted) << "the audio device received too little";
    EXPECT_GT(loud, 100u) << "only silence was played";
}

// The build-time tool that compiles the score: a score that does not hold together stops the
// build with its file, its line and what is wrong, and leaves no piece behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

const char* const HEAD = "tempo 108\nbeats 4\nvoice melody lead gain=0.3 pan=0\n"
                         "voice kick kick gain=0.3 pan=0\n";

// status is the tool's exit code, or -1 if no pipe opened or the process did not exit normally;
// errors holds what it wrote to either stream.
struct ToolRun {
    int status;
    std::string errors;
};

// Where the scores and the pieces are written: a folder of the test's own, gone after it.
struct ScoreFolder : testing::Test {
    const std::filesystem::path folder = makeTempFolder("warrens-score-test");
    ~ScoreFolder() override { std::filesystem::remove_all(folder); }
};

ToolRun compile(const std::filesystem::path& folder, const std::string& score,
                const std::filesystem::path& piece) {
    const auto file = folder / "theme.score";
    // The temporary stream closes at the end of this statement, so the score is fully written
    // before the tool opens it.
    std::ofstream(file) << score;
    // popen reads standard output alone, so 2>&1 is needed to bring the error messages along.
    const std::string command =
        std::string(RENDER_MUSIC) + " " + file.string() + " " + piece.string() + " 2>&1";
    ToolRun run{-1, ""};
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[512];
        // Reads to the end before pclose; a line longer than the buffer arrives in pieces and is
        // joined again.
        while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
            run.errors += buffer;
        }
        // pclose gives a wait status, in which the exit code is meaningful only after a normal
        // exit.
        const int status = pclose(out);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::remove(file);
    return run;
}

using ScoreCompiler = ScoreFolder;

TEST_F(ScoreCompiler, ADamagedScoreStopsTheBuildWithItsLineAndWhy) {
    const auto piece = folder / "theme.piece";
    struct Case {
        const char* what;
        std::string score;
        const char* says; // besides the file's name
    };
    const std::string head = HEAD;
    // In the bar too long, two halves and a quarter make 2 + 2 + 1 = 5 beats where beats is 4.
    // Faults not tied to one line, such as a missing tempo, are matched without a number.
    const Case cases[] = {
        {"a pitch that is none", head + "melody: D5:q H5:q D5:h\n", ":5: 'H5' is not a pitch"},
        {"a length that is none", head + "melody: D5:q D5:z D5:h\n", ":5: 'z' is not a length"},
        {"a bar too long", head + "melody: D5:h D5:h D5:q\n", ":5: bar 1 of melody holds 5"},
        {"an unknown voice", head + "bass: D2:w\n", ":5: no voice named 'bass'"},
        {"an unknown sound", "tempo 108\nbeats 4\nvoice melody flute gain=0.3\n",
         ":3: no sound named 'flute'"},
        {"a gain out of range", "tempo 108\nbeats 4\nvoice melody lead gain=2\n",
         ":3: 'gain=2': expected gain=0..1"},
        {"a drum given a pitch", head + "kick: D2:w\n", ":5: 'D2:w': kick plays hits"},
        {"a section of uneven parts", head + "section A\nmelody: D5:w | D5:w\nkick: x:w\n",
         "section 'A': every voice that plays in it must have the same number of bars"},
        {"a form naming no section", head + "section A\nmelody: D5:w\nform: A B\n",
         ":7: no section named 'B'"},
        {"no tempo", "beats 4\nvoice melody lead\nmelody: D5:w\n", "needs a tempo"},
        {"silence only", head + "melody: r:w\n", "the score has no notes"},
    };
    for (const Case& c : cases) {
        // A piece left by an earlier run would make the check for its absence meaningless.
        std::filesystem::remove(piece);
        const ToolRun run = compile(folder, c.score, piece);
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.errors;
        EXPECT_NE(run.errors.find("theme.score"), std::string::npos)
            << c.what << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.what << ": " << run.errors;
        EXPECT_FALSE(std::filesystem::exists(piece)) << c.what;
    }
    // And the same tool takes a sound score.
    const ToolRun good = compile(
        folder, head + "section A\nmelody: D5:q E5:q F5:h\nkick: x:h x:h\nform: A A\n", piece);
    // Both parts fill one bar of 4 beats, 1 + 1 + 2 and 2 + 2, so section A is even.
    EXPECT_EQ(good.status, 0) << good.errors;
    EXPECT_TRUE(std::filesystem::exists(piece));
    std::filesystem::remove(piece);
}

} // namespace

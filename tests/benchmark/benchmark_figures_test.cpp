// The benchmark's measures themselves: what they count and how finely.
#include "find_window.h"
#include "harness.h"
#include "process_figures.h"

// Before X11's headers, whose None is a macro.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace bench;

namespace {

long long ownCpu(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void spin(clockid_t clock, long long nanoseconds) {
    const long long start = ownCpu(clock);
    while (ownCpu(clock) - start < nanoseconds) {
    }
}

// A child that spends `burst` of CPU, on its main thread or on one that then ends, says so
// through a pipe and waits to be killed.
struct BusyChild {
    pid_t pid = -1;

    BusyChild(long long burst, bool onEndedThread) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            if (onEndedThread) {
                std::thread([&] { spin(CLOCK_THREAD_CPUTIME_ID, burst); }).join();
            } else {
                spin(CLOCK_THREAD_CPUTIME_ID, burst);
            }
            (void)!write(ready[1], "x", 1);
            for (;;) {
                pause();
            }
        }
        char done = 0;
        (void)!read(ready[0], &done, 1);
        close(ready[0]);
        close(ready[1]);
    }

    ~BusyChild() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

// Clock ticks (10 ms) would read 0 or 10 ms here; one thread's counters would miss the thread
// that has ended.
TEST(ProcessCpu, CountsABurstOfAFewMillisecondsOnAnyThreadToWellUnderATick) {
    constexpr long long BURST = 3000000;
    for (const bool onEndedThread : {false, true}) {
        SCOPED_TRACE(onEndedThread ? "on a thread that has ended" : "on the main thread");
        BusyChild child(BURST, onEndedThread);
        ASSERT_GT(child.pid, 0);
        const auto spent = cpuNanoseconds(child.pid);
        ASSERT_TRUE(spent.has_value());
        EXPECT_GE(*spent, BURST);
        EXPECT_LT(*spent, BURST + 5000000);
    }
}

TEST(ProcessCpu, HasNothingForAProcessThatIsGone) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(cpuNanoseconds(pid).has_value());
    EXPECT_TRUE(std::isnan(peakResidentMb(pid)));
}

// 5 ms over 10 s is 0.05 % of a core, a figure that tick counting cannot tell from 0 or 0.1 %.
TEST(CpuShare, AddsTheProcessesAskedForOverTheTimeBetweenReadings) {
    CpuReading before{{{1, 1000000000}, {2, 7000000}, {3, 50}}, 100.0};
    CpuReading after{{{1, 1005000000}, {2, 9000000}, {4, 1000000}}, 110.0};
    struct Case {
        std::vector<pid_t> processes;
        double share; // %
    };
    for (const Case& c : {Case{{1}, 0.05}, Case{{1, 2}, 0.07}, Case{{2}, 0.02},
                          // First seen afterwards: in full. Gone by then: left out.
                          Case{{4}, 0.01}, Case{{3}, 0.0}, Case{{}, 0.0}}) {
        EXPECT_NEAR(cpuShare(before, after, c.processes), c.share, 1e-9)
            << ::testing::PrintToString(c.processes);
    }
}

// Wine's server and services are wine's, not the game's, and a long name is cut as the kernel
// cuts it.
TEST(WineSplit, GivesTheProgramItsOwnProcessAndWineTheRest) {
    const std::vector<std::pair<pid_t, std::string>> processes = {
        {10, "wineserver"},   {11, "services.exe"}, {12, "winedevice.exe"},
        {13, "explorer.exe"}, {14, "warrens.exe"},  {15, "idle_window.exe"}};
    struct Case {
        std::string file;
        std::vector<pid_t> program;
        std::vector<pid_t> wine;
    };
    for (const Case& c : {Case{"/build/warrens.exe", {14}, {10, 11, 12, 13, 15}},
                          Case{"C:\\bench\\idle_window.exe", {15}, {10, 11, 12, 13, 14}},
                          Case{"/x/a-very-long-program-name.exe", {}, {10, 11, 12, 13, 14, 15}}}) {
        const WineSplit split = splitWineProcesses(processes, c.file);
        EXPECT_EQ(split.program, c.program) << c.file;
        EXPECT_EQ(split.wine, c.wine) << c.file;
    }
    const WineSplit cut = splitWineProcesses({{20, "a-very-long-pro"}}, "a-very-long-program.exe");
    EXPECT_EQ(cut.program, std::vector<pid_t>{20});
}

// A peer is found whatever it sets: a class, a title, or the process id of the window manager
// protocols; nothing else is taken for it.
TEST(FindWindow, FindsAWindowByItsClassItsTitleOrItsProcess) {
    e2e::VirtualDisplay display(640, 480);
    Display* x = display.connection();
    const auto open = [&](const char* instance, const char* windowClass, const char* title,
                          long pid, int size) {
        const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, size, size, 0, 0,
                                                  WhitePixel(x, DefaultScreen(x)));
        XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
        XSetClassHint(x, window, &hint);
        XStoreName(x, window, title);
        if (pid > 0) {
            XChangeProperty(x, window, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        }
        XMapWindow(x, window);
        return window;
    };
    const Window sokoban = open("xsok", "XSok", "Sokoban - Level 1", 0, 300);
    const Window small = open("prompt", "XSok", "XSok", 0, 100);
    const Window other = open("other", "Other", "other", 4242, 200);
    XSync(x, False);
    struct Case {
        const char* what;
        WindowMatch match;
        Window found;
    };
    for (const Case& c : {
             Case{"instance", {-1, "xsok", "", ""}, sokoban},
             Case{"class: the largest of its windows", {-1, "", "XSok", ""}, sokoban},
             Case{"title", {-1, "", "", "XSok"}, small},
             Case{"process", {4242, "", "", ""}, other},
             Case{"an unknown instance", {-1, "cutemaze", "", ""}, e2e::NO_WINDOW},
             Case{"an unknown process", {4243, "", "", ""}, e2e::NO_WINDOW},
             Case{"nothing", {}, e2e::NO_WINDOW},
         }) {
        EXPECT_EQ(findMatchingWindow(x, c.match, e2e::Millis(200)), c.found) << c.what;
    }
}

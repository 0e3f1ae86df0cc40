// The game window on Win32: its frame and title, no close command, key messages marking keys,
// the canvas presented and repainted, and waiting that wakes for messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/kit.h"
#include "platform/scaling.h"
#include "platform/services.h"
#include "platform/windows/window.h"

namespace {

class Win32Window : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        canvasReset();
        windowOpen(CANVAS_WIDTH, CANVAS_HEIGHT, WINDOW_NO_CLOSE);
    }
    static void TearDownTestSuite() { windowClose(); }
    void SetUp() override {
        ASSERT_TRUE(windowIsOpen());
        resetKeys();
    }
    static HWND handle() { return gameWindow(); }
    // Posts a key message as the system would send it, and lets the window handle it.
    static void post(UINT message, WPARAM key, bool repeat = false) {
        LPARAM flags = 1 | (repeat ? LPARAM(1) << 30 : 0);
        ASSERT_NE(PostMessageW(handle(), message, key, flags), 0);
        windowPumpEvents();
    }
    // A query answered false, which must not put the test to sleep under the idle rule.
    static bool tappedAfterActivity(int key) {
        noteActivity();
        return keyTapped(key);
    }
};

// The client area the fit rules give on the window's monitor at `dpi`, its frame drawn there.
PictureSize fittedAt(HWND window, UINT dpi) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                             FALSE, 0, dpi);
    const RECT& usable = monitor.rcWork;
    const PictureSize room{usable.right - usable.left - (frame.right - frame.left),
                           usable.bottom - usable.top - (frame.bottom - frame.top)};
    return fitPicture({CANVAS_WIDTH, CANVAS_HEIGHT}, room,
                      desktopScale(static_cast<float>(dpi), nullptr, nullptr));
}

TEST_F(Win32Window, AFixedFrameTitledWithTheProgramsNameAndTheDrawingAreaInside) {
    RECT client{};
    ASSERT_NE(GetClientRect(handle(), &client), 0);
    const PictureSize fitted = fittedAt(handle(), GetDpiForWindow(handle()));
    EXPECT_EQ(client.right - client.left, fitted.width);
    EXPECT_EQ(client.bottom - client.top, fitted.height);
    wchar_t title[64] = L"";
    GetWindowTextW(handle(), title, 64);
    EXPECT_STREQ(title, L"win32_platform_tests");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(handle(), GWL_STYLE));
    EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u) << "resizable";
    EXPECT_NE(IsWindowVisible(handle()), 0);
}

// Told of a new density, the window is fitted again where the system suggests it (wine keeps
// one density, so the message is sent with the one it has), kept on the monitor.
TEST_F(Win32Window, ANewDensityPlacesTheWindowWhereSuggestedAndKeepsItOnTheMonitor) {
    const UINT dpi = GetDpiForWindow(handle());
    RECT before{};
    GetWindowRect(handle(), &before);
    const LONG width = before.right - before.left;
    const LONG height = before.bottom - before.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(handle(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& usable = monitor.rcWork;
    const struct {
        const char* what;
        POINT suggested;
        POINT placed;
    } cases[] = {
        {"where suggested", {usable.left + 1, usable.top + 2}, {usable.left + 1, usable.top + 2}},
        {"partly off the monitor",
         {usable.right - width / 2, usable.bottom - height / 3},
         {std::max(usable.left, usable.right - width),
          std::max(usable.top, usable.bottom - height)}},
        {"back where it was", {before.left, before.top}, {before.left, before.top}},
    };
    for (const auto& [what, suggested, placed] : cases) {
        SCOPED_TRACE(what);
        RECT rect{suggested.x, suggested.y, suggested.x + width, suggested.y + height};
        SendMessageW(handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&rect));
        RECT now{};
        GetWindowRect(handle(), &now);
        EXPECT_EQ(now.left, placed.x);
        EXPECT_EQ(now.top, placed.y);
        RECT client{};
        GetClientRect(handle(), &client);
        const PictureSize fitted = fittedAt(handle(), dpi);
        EXPECT_EQ(client.right, fitted.width);
        EXPECT_EQ(client.bottom, fitted.height);
    }
}

TEST_F(Win32Window, ThereIsNoCloseCommandAndCloseRequestsAreIgnored) {
    EXPECT_NE(GetClassLongPtrW(handle(), GCL_STYLE) & CS_NOCLOSE, 0u);
    HMENU menu = GetSystemMenu(handle(), FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    SendMessageW(handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(handle(), WM_CLOSE, 0, 0);
    post(WM_SYSKEYDOWN, VK_F4); // Alt+F4
    EXPECT_NE(IsWindow(handle()), 0);
    EXPECT_TRUE(windowIsOpen());
}

TEST_F(Win32Window, KeyMessagesMarkTheGamesKeysAutoRepeatsIncluded) {
    post(WM_KEYDOWN, 'W');
    EXPECT_TRUE(keyTapped(KEY_W));
    EXPECT_FALSE(tappedAfterActivity(KEY_W));
    // Held: each repeat is a tap of its own, repeats before a query count once.
    post(WM_KEYDOWN, 'W', true);
    post(WM_KEYDOWN, 'W', true);
    EXPECT_TRUE(keyTapped(KEY_W));
    EXPECT_FALSE(tappedAfterActivity(KEY_W));
    post(WM_KEYDOWN, 'W', true);
    EXPECT_TRUE(keyTapped(KEY_W));

    // Keys that come as system keys (F10, or any with Alt held) count the same.
    post(WM_SYSKEYDOWN, VK_F11);
    EXPECT_TRUE(keyTapped(KEY_F11));
    for (int key :
         {KEY_ESC, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_A, KEY_D, KEY_H, KEY_R, KEY_S}) {
        post(WM_KEYDOWN, static_cast<WPARAM>(key));
        EXPECT_TRUE(keyTapped(key)) << key;
    }
    // A release is no tap, nor is a key the game never reads.
    post(WM_KEYUP, 'S');
    EXPECT_FALSE(tappedAfterActivity(KEY_S));
    post(WM_KEYDOWN, 'Q');
    EXPECT_FALSE(tappedAfterActivity('Q'));
}

std::vector<UINT> retrieved;

LRESULT CALLBACK noteRetrieved(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        retrieved.push_back(message->message);
        // Noted, but not handled: the system menu would open and wait for a choice.
        if (message->message == WM_SYSCHAR) {
            message->message = WM_NULL;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Translating a key into characters costs as much again as the key itself, which under wine
// made a long run of keys take seconds to work off; the game reads no characters. System keys
// are still translated, so that Alt+Space opens the system menu.
TEST_F(Win32Window, PlainKeysAreNotTranslatedIntoCharactersSystemKeysAre) {
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, noteRetrieved, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const auto count = [](UINT message) {
        return std::count(retrieved.begin(), retrieved.end(), message);
    };
    retrieved.clear();
    for (WPARAM key : {WPARAM('W'), WPARAM('H'), WPARAM(VK_SPACE)}) {
        post(WM_KEYDOWN, key);
        post(WM_KEYUP, key);
    }
    EXPECT_EQ(count(WM_KEYDOWN), 3);
    EXPECT_EQ(count(WM_CHAR), 0);
    EXPECT_TRUE(keyTapped(KEY_W));
    EXPECT_TRUE(keyTapped(KEY_H));
    retrieved.clear();
    // Alt held (bit 29) and Space: the system menu's key.
    ASSERT_NE(PostMessageW(handle(), WM_SYSKEYDOWN, VK_SPACE, 1 | LPARAM(1) << 29), 0);
    windowPumpEvents();
    EXPECT_EQ(count(WM_SYSKEYDOWN), 1);
    EXPECT_EQ(count(WM_SYSCHAR), 1);
    UnhookWindowsHookEx(hook);
}

// The window's pixel at canvas pixel (x, y), wherever the window shows it.
Color shownPixel(HWND window, int x, int y) {
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    const COLORREF pixel =
        GetPixel(dc, x * client.right / CANVAS_WIDTH, y * client.bottom / CANVAS_HEIGHT);
    ReleaseDC(window, dc);
    return pixel; // a COLORREF is packed like the canvas's colours
}

void paintCanvas(int left, int top, int right, int bottom, Color color) {
    canvasSetLineColor(color);
    canvasSetFillColor(color);
    canvasFillRect(left, top, right, bottom);
}

TEST_F(Win32Window, DrawingReachesTheWindowWhatChangedOnlyAndPaintingRestoresIt) {
    constexpr Color RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000;
    setLineColor(RED);
    setFillColor(RED);
    fillRect(0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1);
    windowPumpEvents();
    EXPECT_EQ(shownPixel(handle(), 100, 100), RED);
    EXPECT_EQ(shownPixel(handle(), 1300, 700), RED);

    // A change the window was never told of stays unshown while another is presented.
    paintCanvas(0, 0, 699, 819, GREEN);
    canvasTakeDamage();
    setLineColor(BLUE);
    setFillColor(BLUE);
    fillRect(700, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1);
    windowPumpEvents();
    EXPECT_EQ(shownPixel(handle(), 100, 100), RED);
    EXPECT_EQ(shownPixel(handle(), 1300, 700), BLUE);

    // What the window system asks to be painted again comes from the canvas.
    InvalidateRect(handle(), nullptr, FALSE);
    UpdateWindow(handle());
    EXPECT_EQ(shownPixel(handle(), 100, 100), GREEN);
    EXPECT_EQ(shownPixel(handle(), 1300, 700), BLUE);
}

TEST_F(Win32Window, AMessageWakesAWaitAndWithoutOneTheWaitLasts) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    windowWaitForEventFor(100);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(80));

    ASSERT_NE(PostMessageW(handle(), WM_KEYDOWN, 'H', 1), 0);
    start = Clock::now();
    windowWaitForEventFor(20000);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(keyTapped(KEY_H));
}

} // namespace

#include "platform/windows/window.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/pages.h"
#include "platform/scaling.h"
#include "platform/shown_picture.h"
#include "platform/windows/keys.h"
#include "platform/windows/program_name.h"

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"WarrensGameWindow";
// A fixed frame: a title, the system menu and a minimise box; no sizing border, no maximise.
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = 0;
constexpr UINT NORMAL_DPI = 96;

HWND window = nullptr;
bool closing = false;
// Pixels on their way to the window, in the order a 32-bit DIB holds them.
std::vector<std::uint32_t> outgoing;

[[noreturn]] void failToOpen(const std::wstring& why) {
    const std::wstring text = L"Cannot open the game window: " + why;
    MessageBoxW(nullptr, text.c_str(), programName().c_str(), MB_OK | MB_ICONERROR);
    std::exit(1);
}

std::wstring lastErrorText() {
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring said = text != nullptr ? text : L"";
    LocalFree(text);
    while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r' || said.back() == L' ')) {
        said.pop_back();
    }
    return said.empty() ? L"error " + std::to_wstring(error) : said;
}

// Canvas colours are 0x00BBGGRR; a 32-bit DIB holds 0x00RRGGBB.
std::uint32_t dibPixel(Color color) {
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// Sends shown pixels `area` (inclusive) of the picture to the window's device context.
void sendArea(HDC dc, const CanvasRect& area) {
    const int width = area.right - area.left + 1;
    const int height = area.bottom - area.top + 1;
    if (width <= 0 || height <= 0) {
        return;
    }
    copyShownArea(area, dibPixel, outgoing);
    const BITMAPINFO information = topDownBitmap(width, height);
    SetDIBitsToDevice(dc, area.left, area.top, static_cast<DWORD>(width),
                      static_cast<DWORD>(height), 0, 0, 0, static_cast<UINT>(height),
                      outgoing.data(), &information, DIB_RGB_COLORS);
}

// What the window system lost (the window was covered, say) comes back from the canvas.
void repaint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr) {
        return;
    }
    const CanvasRect wanted{
        static_cast<int>(paint.rcPaint.left), static_cast<int>(paint.rcPaint.top),
        static_cast<int>(paint.rcPaint.right) - 1, static_cast<int>(paint.rcPaint.bottom) - 1};
    const PictureSize shown = shownPictureSize();
    const CanvasRect area{std::max(wanted.left, 0), std::max(wanted.top, 0),
                          std::min(wanted.right, shown.width - 1),
                          std::min(wanted.bottom, shown.height - 1)};
    sendArea(dc, area);
    EndPaint(window, &paint);
}

// Per-monitor densities came with Windows 10; where they are missing, the system's one serves.
using DpiForWindow = UINT(WINAPI*)(HWND);
using FrameForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <typename Function> Function userFunction(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user, name)))
               : nullptr;
}

// The dots per inch of the monitor the window is on, as the manifest lets it see them.
UINT densityOf(HWND handle) {
    static const auto forWindow = userFunction<DpiForWindow>("GetDpiForWindow");
    if (forWindow != nullptr) {
        if (const UINT dpi = forWindow(handle); dpi > 0) {
            return dpi;
        }
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<UINT>(dpi) : static_cast<UINT>(NORMAL_DPI);
}

// The outer size of a window whose client area is `size`, its frame drawn at `dpi`.
SIZE framedSize(PictureSize size, UINT dpi) {
    static const auto forDpi = userFunction<FrameForDpi>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, size.width, size.height};
    if (forDpi == nullptr || forDpi(&rect, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE, dpi) == 0) {
        rect = RECT{0, 0, size.width, size.height};
        AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE);
    }
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Where the window goes on the monitor nearest `around` at `dpi`: the picture fitted to that
// monitor's usable area less the frame, centred in it or else where `around` starts, kept
// inside it.
struct Placement {
    PictureSize client;
    RECT outer;
};

LONG placed(LONG wanted, LONG low, LONG high, LONG size, bool centred) {
    if (centred) {
        wanted = (low + high - size) / 2;
    }
    return std::max(low, std::min(wanted, high - size));
}

Placement placementOn(const RECT& around, UINT dpi, bool centred) {
    Placement placement{{CANVAS_WIDTH, CANVAS_HEIGHT}, {}};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT usable{};
    if (GetMonitorInfoW(MonitorFromRect(&around, MONITOR_DEFAULTTONEAREST), &monitor) != 0) {
        usable = monitor.rcWork;
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &usable, 0);
    }
    const bool screenKnown = usable.right > usable.left && usable.bottom > usable.top;
    if (screenKnown) {
        const SIZE frame = framedSize({0, 0}, dpi);
        const PictureSize inside{usable.right - usable.left - frame.cx,
                                 usable.bottom - usable.top - frame.cy};
        placement.client = fitPicture(placement.client, inside,
                                      desktopScale(static_cast<float>(dpi), nullptr, nullptr));
    }
    const SIZE outer = framedSize(placement.client, dpi);
    const LONG x = screenKnown ? placed(around.left, usable.left, usable.right, outer.cx, centred)
                               : around.left;
    const LONG y =
        screenKnown ? placed(around.top, usable.top, usable.bottom, outer.cy, centred) : around.top;
    placement.outer = RECT{x, y, x + outer.cx, y + outer.cy};
    return placement;
}

// Fitted at `dpi` to the monitor of `suggested`: at the start centred on it; moved to a monitor
// of another density (or the density changed under it), where the system suggests, so that a
// window being dragged stays under the pointer.
void followDensity(UINT dpi, const RECT& suggested, bool centred) {
    const Placement placement = placementOn(suggested, dpi, centred);
    showPictureAt(placement.client);
    const RECT& outer = placement.outer;
    SetWindowPos(window, nullptr, outer.left, outer.top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK onMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Key messages come only while the window has the keyboard focus, auto-repeats
        // included, as they should.
        markKey(gameKeyOf(static_cast<unsigned>(wParam)));
        break;
    case WM_CLOSE:
        // No close command: whatever asks, the game itself decides when to end.
        return 0;
    case WM_ERASEBKGND:
        // The picture covers the whole client area; erasing first would only flicker.
        return 1;
    case WM_PAINT:
        repaint();
        return 0;
    case WM_DPICHANGED:
        if (handle == window && lParam != 0) {
            followDensity(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam), false);
            return 0;
        }
        break;
    case WM_DESTROY:
        if (handle == window && !closing) {
            // Destroyed from outside: there is nothing left to show the game in.
            std::exit(1);
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

} // namespace

// The one place where new drawing reaches the window: only what changed.
void presentChanges(bool drawn) {
    if (window == nullptr || !drawn) {
        return;
    }
    const CanvasRect area = shownDamage(canvasTakeDamage());
    if (isEmptyRect(area)) {
        return;
    }
    if (HDC dc = GetDC(window)) {
        sendArea(dc, area);
        ReleaseDC(window, dc);
    }
}

void takeQueuedEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        // Characters are never read: only system keys are translated, so that Alt+Space still
        // opens the system menu. Translating every key doubled the cost of each, which under
        // wine made a long run of keys take seconds to work off.
        if (message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP) {
            TranslateMessage(&message);
        }
        DispatchMessageW(&message);
    }
}

void openSystemWindow(int width, int height, int flags) {
    // The face is looked up on a helper thread while the window is made.
    canvasPrepare(preparePages);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = (flags & WINDOW_NO_CLOSE) != 0 ? CS_NOCLOSE : 0;
    windowClass.lpfnWndProc = onMessage;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hIcon = LoadIconW(instance, L"WARRENS");
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = WINDOW_CLASS;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        failToOpen(lastErrorText());
    }

    // Made hidden on the main monitor, then fitted to it at that monitor's own density (the
    // manifest has the system tell the real one, so the picture is never stretched by it).
    closing = false;
    const PictureSize drawingArea{width, height};
    const SIZE first = framedSize(drawingArea, NORMAL_DPI);
    window = CreateWindowExW(WINDOW_EX_STYLE, WINDOW_CLASS, programName().c_str(), WINDOW_STYLE,
                             CW_USEDEFAULT, CW_USEDEFAULT, first.cx, first.cy, nullptr, nullptr,
                             instance, nullptr);
    if (window == nullptr) {
        failToOpen(lastErrorText());
    }
    if ((flags & WINDOW_NO_CLOSE) != 0) {
        if (HMENU menu = GetSystemMenu(window, FALSE)) {
            DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
        }
    }
    const RECT mainMonitor{0, 0, 1, 1};
    followDensity(densityOf(window), mainMonitor, true);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);
    takeQueuedEvents();
}

void closeSystemWindow() {
    closing = true;
    DestroyWindow(window);
    window = nullptr;
    takeQueuedEvents();
    UnregisterClassW(WINDOW_CLASS, GetModuleHandleW(nullptr));
    closing = false;
}

HWND gameWindow() {
    return window;
}

void waitForEvent(int ms) {
    MsgWaitForMultipleObjectsEx(0, nullptr, ms < 0 ? INFINITE : static_cast<DWORD>(ms), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
}

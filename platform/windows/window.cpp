#include "platform/windows/window.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/scaling.h"
#include "platform/windows/keys.h"
#include "platform/windows/program_name.h"

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"WarrensGameWindow";
// A fixed frame: a title, the system menu and a minimise box; no sizing border, no maximise.
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = 0;
constexpr float NORMAL_DPI = 96;

HWND window = nullptr;
bool closing = false;
// The size the canvas is shown at; scaled when it is not the canvas's own (see scaling.h).
PictureSize shownSize{CANVAS_WIDTH, CANVAS_HEIGHT};
bool scaled = false;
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
    outgoing.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<Color> shown(scaled ? static_cast<std::size_t>(width) : 0);
    for (int y = 0; y < height; ++y) {
        const Color* source = nullptr;
        if (scaled) {
            shownRow(area.top + y, area.left, area.right, shown.data());
            source = shown.data();
        } else {
            source = canvasRow(area.top + y) + area.left;
        }
        std::uint32_t* target = outgoing.data() + static_cast<std::size_t>(y) * width;
        std::transform(source, source + width, target, dibPixel);
    }
    BITMAPINFO information{};
    information.bmiHeader.biSize = sizeof information.bmiHeader;
    information.bmiHeader.biWidth = width;
    information.bmiHeader.biHeight = -height; // top-down
    information.bmiHeader.biPlanes = 1;
    information.bmiHeader.biBitCount = 32;
    information.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, area.left, area.top, static_cast<DWORD>(width),
                      static_cast<DWORD>(height), 0, 0, 0, static_cast<UINT>(height),
                      outgoing.data(), &information, DIB_RGB_COLORS);
}

// Shown pixels reached by canvas pixels `damage`, clipped to the shown picture.
CanvasRect shownOf(const CanvasRect& damage) {
    if (scaled) {
        return shownArea(damage);
    }
    return CanvasRect{std::max(damage.left, 0), std::max(damage.top, 0),
                      std::min(damage.right, shownSize.width - 1),
                      std::min(damage.bottom, shownSize.height - 1)};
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
    const CanvasRect area{std::max(wanted.left, 0), std::max(wanted.top, 0),
                          std::min(wanted.right, shownSize.width - 1),
                          std::min(wanted.bottom, shownSize.height - 1)};
    sendArea(dc, area);
    EndPaint(window, &paint);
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

// The desktop's pixel density as a whole factor: 1 on an ordinary screen.
int displayDensity() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return desktopScale(dpi > 0 ? static_cast<float>(dpi) : 0.0F, nullptr, nullptr);
}

// The outer size of a window whose client area is `size`.
SIZE framedSize(PictureSize size) {
    RECT rect{0, 0, size.width, size.height};
    AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

// The one place where new drawing reaches the window: only what changed.
void presentChanges(bool drawn) {
    if (window == nullptr || !drawn) {
        return;
    }
    const CanvasRect area = shownOf(canvasTakeDamage());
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
    canvasPrepare();
    // The picture is scaled by the game itself, never blurred by the system's stretching.
    SetProcessDPIAware();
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

    // Fitted to the usable area less the frame, centred in it.
    const PictureSize drawingArea{width, height};
    RECT usable{};
    const bool screenKnown = SystemParametersInfoW(SPI_GETWORKAREA, 0, &usable, 0) != 0 &&
                             usable.right > usable.left && usable.bottom > usable.top;
    const SIZE frame = framedSize({0, 0});
    PictureSize size = drawingArea;
    if (screenKnown) {
        const PictureSize inside{usable.right - usable.left - frame.cx,
                                 usable.bottom - usable.top - frame.cy};
        size = fitPicture(drawingArea, inside, displayDensity());
    }
    const SIZE outer = framedSize(size);
    const int x = screenKnown ? usable.left + (usable.right - usable.left - outer.cx) / 2
                              : static_cast<int>(CW_USEDEFAULT);
    const int y = screenKnown ? usable.top + (usable.bottom - usable.top - outer.cy) / 2
                              : static_cast<int>(CW_USEDEFAULT);
    closing = false;
    window = CreateWindowExW(WINDOW_EX_STYLE, WINDOW_CLASS, programName().c_str(), WINDOW_STYLE,
                             std::max(x, static_cast<int>(usable.left)),
                             std::max(y, static_cast<int>(usable.top)), outer.cx, outer.cy, nullptr,
                             nullptr, instance, nullptr);
    if (window == nullptr) {
        failToOpen(lastErrorText());
    }
    if ((flags & WINDOW_NO_CLOSE) != 0) {
        if (HMENU menu = GetSystemMenu(window, FALSE)) {
            DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
        }
    }
    shownSize = size;
    scaled = size.width != CANVAS_WIDTH || size.height != CANVAS_HEIGHT;
    if (scaled) {
        setShownSize(size);
    }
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
    shownSize = PictureSize{CANVAS_WIDTH, CANVAS_HEIGHT};
    scaled = false;
}

HWND gameWindow() {
    return window;
}

void waitForEvent(int ms) {
    MsgWaitForMultipleObjectsEx(0, nullptr, ms < 0 ? INFINITE : static_cast<DWORD>(ms), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
}

// The window as a user32 window of the Wine process that the engine runs in, reached through
// the Win32 bridge: window class and window, the message pump, keys, characters, buttons, the
// pointer. Wine's X11 driver makes the X window.

#include "platform/AppWindow.h"

#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "platform/Win32Bridge.h"

#define NOMINMAX
#include <windows.h>

namespace {

constexpr char WINDOW_CLASS[] = "VelorinAppWindow";

// The user32 functions the window calls, fetched by name once per binding of the bridge.
#define VELORIN_USER32_FUNCTIONS(F)                                                            \
    F(RegisterClassExA) F(CreateWindowExA) F(DestroyWindow) F(AdjustWindowRectEx) F(ShowWindow) \
    F(SetForegroundWindow) F(SetFocus) F(PeekMessageA) F(WaitMessage) F(TranslateMessage)     \
    F(DispatchMessageA) F(DefWindowProcA) F(SetWindowTextA) F(GetCursorPos) F(ScreenToClient) \
    F(ClientToScreen) F(SetCursorPos) F(SetWindowLongPtrA) F(GetWindowLongPtrA)

struct User32 {
#define VELORIN_ENTRY(name) decltype(&::name) name = nullptr;
    VELORIN_USER32_FUNCTIONS(VELORIN_ENTRY)
#undef VELORIN_ENTRY
    decltype(&::GetModuleHandleA) GetModuleHandleA = nullptr;
    decltype(&::GetLastError) GetLastError = nullptr;
    int generation = -1;
    int registered = 0;
};

User32 user32;

// 1 when every function is there (fetched again after the bridge was bound anew).
int loadUser32() {
    if (user32.generation == Win32Bridge::getGeneration())
        return user32.RegisterClassExA != nullptr;
    user32 = User32();
    user32.generation = Win32Bridge::getGeneration();
    int complete = 1;
#define VELORIN_FETCH(name)                                                                     \
    user32.name = reinterpret_cast<decltype(&::name)>(Win32Bridge::findUser32(#name));          \
    complete &= user32.name != nullptr;
    VELORIN_USER32_FUNCTIONS(VELORIN_FETCH)
#undef VELORIN_FETCH
    user32.GetModuleHandleA = reinterpret_cast<decltype(&::GetModuleHandleA)>(
        Win32Bridge::findKernel32("GetModuleHandleA"));
    user32.GetLastError =
        reinterpret_cast<decltype(&::GetLastError)>(Win32Bridge::findKernel32("GetLastError"));
    if (!complete || user32.GetModuleHandleA == nullptr || user32.GetLastError == nullptr) {
        user32.RegisterClassExA = nullptr;
        return 0;
    }
    return 1;
}

// The keys whose code is not their letter or digit; other virtual keys give 0.
struct VirtualKey {
    WPARAM code;
    int key;
};

const VirtualKey VIRTUAL_KEYS[] = {
    {VK_BACK, App::KEY_BACKSPACE},
    {VK_TAB, App::KEY_TAB},
    {VK_RETURN, App::KEY_RETURN},
    {VK_SHIFT, App::KEY_SHIFT},
    {VK_CONTROL, App::KEY_CTRL},
    {VK_MENU, App::KEY_ALT},
    {VK_CAPITAL, App::KEY_CAPS},
    {VK_ESCAPE, App::KEY_ESC},
    {VK_SPACE, App::KEY_SPACE},
    {VK_PRIOR, App::KEY_PGUP},
    {VK_NEXT, App::KEY_PGDOWN},
    {VK_END, App::KEY_END},
    {VK_HOME, App::KEY_HOME},
    {VK_LEFT, App::KEY_LEFT},
    {VK_UP, App::KEY_UP},
    {VK_RIGHT, App::KEY_RIGHT},
    {VK_DOWN, App::KEY_DOWN},
    {VK_INSERT, App::KEY_INSERT},
    {VK_DELETE, App::KEY_DELETE},
    {VK_NUMLOCK, App::KEY_NUM},
    {VK_SCROLL, App::KEY_SCROLL},
    // The punctuation keys of a US keyboard by their unshifted character, as on X11, but for
    // the key of '=' and '+', which is '+'.
    {VK_OEM_PLUS, '+'},
    {VK_OEM_MINUS, '-'},
    {VK_OEM_COMMA, ','},
    {VK_OEM_PERIOD, '.'},
    {VK_OEM_1, ';'},
    {VK_OEM_2, '/'},
    {VK_OEM_3, '`'},
    {VK_OEM_4, '['},
    {VK_OEM_5, '\\'},
    {VK_OEM_6, ']'},
    {VK_OEM_7, '\''},
};

int translateVirtualKey(WPARAM code) {
    for (const VirtualKey &named : VIRTUAL_KEYS) {
        if (named.code == code)
            return named.key;
    }
    if (code >= VK_F1 && code <= VK_F12)
        return App::KEY_F1 + int(code - VK_F1);
    if (code >= 'A' && code <= 'Z')
        return int(code - 'A') + 'a';
    if (code >= '0' && code <= '9')
        return int(code);
    return 0;
}

// The character that the translation of the key message just dispatched put in the queue, or 0.
unsigned int takeCharacter(HWND window, UINT key_message) {
    UINT char_message = key_message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    MSG message;
    if (!user32.PeekMessageA(&message, window, char_message, char_message, PM_REMOVE))
        return 0;
    return unsigned(message.wParam);
}

int fullscreen_said;

} // namespace

struct AppWindow::Win32 {
    HWND window = nullptr;
    // Set while the window destroys its own window, so that WM_DESTROY is not taken for
    // another's doing.
    int destroying = 0;
    // The client size of the last WM_SIZE, applied by the pump: user32 also sends WM_SIZE
    // outside it (SetWindowPos, a device's own calls), and the frame compares the size around
    // the pump to call resize_window.
    int resize_pending = 0;
    int client_width = 0;
    int client_height = 0;

    static LRESULT WINAPI windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static int dispatch(AppWindow &owner, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam);
    static int dispatchButton(AppWindow &owner, UINT message, WPARAM wparam);
};

AppWindow::Win32 *AppWindow::openWin32() {
    if (!Win32Bridge::isBound() || !loadUser32()) {
        Log::warning("AppWindow::AppWindow(): can't reach user32, no window system\n");
        return nullptr;
    }
    // The class stays registered for the process, across bindings of the bridge.
    if (!user32.registered) {
        WNDCLASSEXA window_class = {};
        window_class.cbSize = sizeof(window_class);
        window_class.style = CS_DBLCLKS | CS_OWNDC;
        window_class.lpfnWndProc = Win32::windowProc;
        window_class.hInstance = user32.GetModuleHandleA(nullptr);
        window_class.lpszClassName = WINDOW_CLASS;
        if (!user32.RegisterClassExA(&window_class) &&
            user32.GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            Log::error("AppWindow::AppWindow(): RegisterClassEx(): failed\n");
            return nullptr;
        }
        user32.registered = 1;
    }
    return new Win32();
}

void AppWindow::closeWin32(Win32 *win32) {
    delete win32;
}

/* Windows.
 */

int AppWindow::createWin32Window() {
    int popup = (flags & (VIDEO_FULLSCREEN | VIDEO_FULLWINDOW)) != 0;
    if ((flags & VIDEO_FULLSCREEN) && !fullscreen_said) {
        Log::message("AppWindow::setVideoMode(): fullscreen is shown as a full window\n");
        fullscreen_said = 1;
    }
    DWORD style = WS_POPUP;
    if (!popup) {
        style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        if (flags & VIDEO_RESIZABLE)
            style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    }
    RECT frame = {0, 0, width, height};
    if (!popup)
        user32.AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND created_window = user32.CreateWindowExA(
        0, WINDOW_CLASS, title.get(), style, 0, 0, frame.right - frame.left,
        frame.bottom - frame.top, nullptr, nullptr, user32.GetModuleHandleA(nullptr), this);
    if (created_window == nullptr) {
        Log::error("AppWindow::setVideoMode(): CreateWindowEx(): failed\n");
        return 0;
    }
    win32->window = created_window;
    if (!create_context(reinterpret_cast<unsigned long>(created_window))) {
        destroyWin32Window();
        return 0;
    }
    window = reinterpret_cast<unsigned long>(created_window);
    created = 1;
    minimized = 0;
    user32.ShowWindow(created_window, SW_SHOW);
    user32.SetForegroundWindow(created_window);
    user32.SetFocus(created_window);
    readPointer();
    return 1;
}

void AppWindow::destroyWin32Window() {
    if (win32->window) {
        win32->destroying = 1;
        user32.DestroyWindow(win32->window);
        win32->destroying = 0;
    }
    win32->window = nullptr;
}

void AppWindow::showMinimized() {
    if (win32 && win32->window)
        user32.ShowWindow(win32->window, SW_SHOWMINIMIZED);
}

void AppWindow::sleepPaused(int usec) {
    stopFps();
    Timer::usleep(usec);
    startFps();
}

void AppWindow::applyWin32Title() {
    if (win32->window)
        user32.SetWindowTextA(win32->window, title.get());
}

void AppWindow::readWin32Pointer() {
    POINT point = {};
    if (win32->window && user32.GetCursorPos(&point) &&
        user32.ScreenToClient(win32->window, &point)) {
        mouse_x = point.x;
        mouse_y = point.y;
    }
}

void AppWindow::moveWin32Pointer() {
    POINT point = {mouse_x, mouse_y};
    if (win32->window && user32.ClientToScreen(win32->window, &point))
        user32.SetCursorPos(point.x, point.y);
}

/* Messages: waits for them while the window is inactive or minimized, unless the frame must
 * run, as the X11 form waits for events.
 */

void AppWindow::pumpWin32Messages() {
    MSG message;
    while (win32->window) {
        if (!user32.PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (update_always || (!minimized && active))
                break;
            user32.WaitMessage();
            continue;
        }
        // The translation queues a key's character, which the key's message then takes.
        user32.TranslateMessage(&message);
        user32.DispatchMessageA(&message);
    }
    if (win32->resize_pending) {
        win32->resize_pending = 0;
        resized(win32->client_width, win32->client_height);
    }
}

LRESULT WINAPI AppWindow::Win32::windowProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTA *>(lparam);
        user32.SetWindowLongPtrA(window, GWLP_USERDATA,
                                 reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *owner = reinterpret_cast<AppWindow *>(user32.GetWindowLongPtrA(window, GWLP_USERDATA));
    if (owner && owner->win32 && dispatch(*owner, window, message, wparam, lparam))
        return 0;
    return user32.DefWindowProcA(window, message, wparam, lparam);
}

// 1 when the message was handled here.
int AppWindow::Win32::dispatch(AppWindow &owner, HWND window, UINT message, WPARAM wparam,
                               LPARAM lparam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        unsigned int unicode = takeCharacter(window, message);
        owner.keyDown(translateVirtualKey(wparam), unicode, (lparam >> 30) & 1);
        return 1;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        owner.keyUp(translateVirtualKey(wparam));
        return 1;
    case WM_SETFOCUS:
        owner.focusIn();
        return 1;
    case WM_KILLFOCUS:
        owner.focusOut();
        return 1;
    case WM_SIZE:
        owner.minimizedChanged(wparam == SIZE_MINIMIZED);
        if (wparam != SIZE_MINIMIZED) {
            owner.win32->resize_pending = 1;
            owner.win32->client_width = LOWORD(lparam);
            owner.win32->client_height = HIWORD(lparam);
        }
        return 1;
    case WM_CLOSE:
        owner.quit();
        return 1;
    case WM_DESTROY:
        // Destroyed by another: the window is closed.
        if (!owner.win32->destroying && owner.win32->window == window) {
            owner.win32->window = nullptr;
            owner.window = 0;
            owner.created = 0;
            owner.quit();
        }
        return 0;
    }
    return dispatchButton(owner, message, wparam);
}

int AppWindow::Win32::dispatchButton(AppWindow &owner, UINT message, WPARAM wparam) {
    int extra = HIWORD(wparam) == XBUTTON1 ? BUTTON_AUX_0 : BUTTON_AUX_1;
    switch (message) {
    case WM_LBUTTONDOWN:
        owner.pressButton(BUTTON_LEFT);
        return 1;
    case WM_LBUTTONDBLCLK:
        owner.pressButton(BUTTON_DCLICK);
        return 1;
    case WM_LBUTTONUP:
        owner.releaseButton(BUTTON_LEFT);
        return 1;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        owner.pressButton(BUTTON_MIDDLE);
        return 1;
    case WM_MBUTTONUP:
        owner.releaseButton(BUTTON_MIDDLE);
        return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        owner.pressButton(BUTTON_RIGHT);
        return 1;
    case WM_RBUTTONUP:
        owner.releaseButton(BUTTON_RIGHT);
        return 1;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        owner.pressButton(extra);
        return 1;
    case WM_XBUTTONUP:
        owner.releaseButton(extra);
        return 1;
    case WM_MOUSEWHEEL:
        owner.pressButton(GET_WHEEL_DELTA_WPARAM(wparam) > 0 ? BUTTON_UP : BUTTON_DOWN);
        return 1;
    }
    return 0;
}

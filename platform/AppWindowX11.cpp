// The window on the X server: connection, windows, display modes, gamma, events, clipboard.
// Every operation here also has its headless form, taken when there is no connection; the
// Win32 form (AppWindowWin32.cpp) has no connection either and adds its own steps.

#include "platform/AppWindow.h"

#include "corelib/Timer.h"
#include "corelib/Log.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>

namespace {

// Xlib's own error handler ends the process; the window reports a failed request instead.
int x_error;

int recordError(Display *, XErrorEvent *event) {
    x_error = event->error_code;
    return 0;
}

// How long setVideoMode waits for the new window to be mapped, and getClipboard for the
// selection owner's answer.
constexpr int MAP_WAIT_MSEC = 2000;
constexpr int CLIPBOARD_WAIT_MSEC = 1000;
constexpr int CLIPBOARD_SIZE = 4096;

constexpr long EVENT_MASK = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            FocusChangeMask | StructureNotifyMask;

// The keys whose code is not their character. Keys that give no character and are not here
// give 0.
struct NamedKey {
    KeySym keysym;
    int key;
};

const NamedKey NAMED_KEYS[] = {
    {XK_BackSpace, App::KEY_BACKSPACE},
    {XK_Tab, App::KEY_TAB},
    {XK_ISO_Left_Tab, App::KEY_TAB},
    {XK_Return, App::KEY_RETURN},
    {XK_KP_Enter, App::KEY_RETURN},
    {XK_Shift_L, App::KEY_SHIFT},
    {XK_Shift_R, App::KEY_SHIFT},
    {XK_Control_L, App::KEY_CTRL},
    {XK_Control_R, App::KEY_CTRL},
    {XK_Alt_L, App::KEY_ALT},
    {XK_Alt_R, App::KEY_ALT},
    {XK_Meta_L, App::KEY_ALT},
    {XK_Meta_R, App::KEY_ALT},
    {XK_ISO_Level3_Shift, App::KEY_ALT},
    {XK_Caps_Lock, App::KEY_CAPS},
    {XK_Escape, App::KEY_ESC},
    {XK_Prior, App::KEY_PGUP},
    {XK_Next, App::KEY_PGDOWN},
    {XK_End, App::KEY_END},
    {XK_Home, App::KEY_HOME},
    {XK_Left, App::KEY_LEFT},
    {XK_Up, App::KEY_UP},
    {XK_Right, App::KEY_RIGHT},
    {XK_Down, App::KEY_DOWN},
    {XK_Insert, App::KEY_INSERT},
    {XK_Delete, App::KEY_DELETE},
    {XK_Num_Lock, App::KEY_NUM},
    {XK_Scroll_Lock, App::KEY_SCROLL},
    {XK_equal, '+'},
};

// The key code of a key from its keysym without modifiers.
int translateKey(KeySym keysym) {
    for (const NamedKey &named : NAMED_KEYS) {
        if (named.keysym == keysym)
            return named.key;
    }
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return App::KEY_F1 + int(keysym - XK_F1);
    if (keysym >= XK_A && keysym <= XK_Z)
        return int(keysym - XK_A) + 'a';
    return keysym < 256 ? int(keysym) : 0;
}

// X buttons 8 to 11 are the extra buttons.
int buttonBit(unsigned int button) {
    switch (button) {
    case Button1:
        return App::BUTTON_LEFT;
    case Button2:
        return App::BUTTON_MIDDLE;
    case Button3:
        return App::BUTTON_RIGHT;
    case 8:
        return App::BUTTON_AUX_0;
    case 9:
        return App::BUTTON_AUX_1;
    case 10:
        return App::BUTTON_AUX_2;
    case 11:
        return App::BUTTON_AUX_3;
    }
    return 0;
}

} // namespace

struct AppWindow::Native {
    struct CrtcGamma {
        RRCrtc crtc;
        XRRCrtcGamma *gamma;
    };

    Display *display = nullptr;
    Window root = 0;
    XErrorHandler previous_handler = nullptr;
    Atom wm_protocols = 0;
    Atom wm_delete = 0;
    Atom net_wm_name = 0;
    Atom net_wm_icon = 0;
    Atom utf8_string = 0;
    Atom clipboard = 0;
    Atom targets = 0;
    Atom transfer = 0;
    Cursor blank_cursor = 0;
    Cursor custom_cursor = 0;
    // Xlib's own input method, which turns keys into UTF-8 text whatever the locale.
    XIM input_method = nullptr;
    XIC input_context = nullptr;

    // The desktop's gamma ramps, restored at the end.
    Vector<CrtcGamma> desktop_gamma;

    // The CRTC whose mode fullscreen changed, and its desktop configuration.
    int mode_changed = 0;
    RRCrtc crtc = 0;
    RROutput output = 0;
    RRMode desktop_mode = 0;
    int desktop_x = 0;
    int desktop_y = 0;
    Rotation desktop_rotation = RR_Rotate_0;

    // Keys held down, by X key code: a press of a held key is an auto-repeat.
    unsigned char held[256] = {};

    // Frames pumped, and the frame in which each held button (by X button number) was last
    // released: a press of it waits until a whole frame has seen it up. A frame reads a release
    // as the button still down, so a press in that frame or the next would merge into the
    // press before it, and a slow frame would lose a click.
    unsigned long frames_pumped = 0;
    unsigned long released_in[16] = {};
    // The buttons (App bits) pressed by an event since the last poll of the pointer.
    int pressed_since_poll = 0;

    // The last left press, for the synthesised double click.
    int click_valid = 0;
    Time click_time = 0;
    int click_x = 0;
    int click_y = 0;

    String clipboard_text;
    char clipboard_buffer[CLIPBOARD_SIZE] = {};

    // What fullscreen needs to set one of the modes it may choose.
    struct ModeChoice {
        RROutput output;
        RRCrtc crtc;
        RRMode mode;
        double rate;
    };

    static Native *open();
    ~Native();
    void listModes(XRRScreenResources *resources, Vector<VideoMode> &modes,
                   Vector<ModeChoice> &choices);
    void saveGamma();
    void serveSelection(const XSelectionRequestEvent &request);
    int isDoubleClick(const XButtonEvent &event);
    int waitsForUp(const XEvent &event) const;
    unsigned int lookupCharacter(XKeyEvent &event);
    Window createWindow(int x, int y, int width, int height, int flags);
    void dispatch(AppWindow &owner, XEvent &event);
    void dispatchKey(AppWindow &owner, XKeyEvent &event);
    void dispatchButton(AppWindow &owner, const XButtonEvent &event);
};

AppWindow::Native *AppWindow::Native::open() {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        Log::warning("AppWindow::AppWindow(): can't open X display, no window system\n");
        return nullptr;
    }
    Native *native = new Native();
    native->display = display;
    native->root = DefaultRootWindow(display);
    native->previous_handler = XSetErrorHandler(recordError);
    native->wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    native->wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    native->net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    native->net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
    native->utf8_string = XInternAtom(display, "UTF8_STRING", False);
    native->clipboard = XInternAtom(display, "CLIPBOARD", False);
    native->targets = XInternAtom(display, "TARGETS", False);
    native->transfer = XInternAtom(display, "VELORIN_CLIPBOARD", False);
    // Held keys repeat as presses alone, not as release and press pairs.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    native->input_method = XOpenIM(display, nullptr, nullptr, nullptr);
    native->saveGamma();
    return native;
}

AppWindow::Native::~Native() {
    if (input_context)
        XDestroyIC(input_context);
    if (input_method)
        XCloseIM(input_method);
    for (const CrtcGamma &saved : desktop_gamma) {
        XRRSetCrtcGamma(display, saved.crtc, saved.gamma);
        XRRFreeGamma(saved.gamma);
    }
    if (blank_cursor)
        XFreeCursor(display, blank_cursor);
    if (custom_cursor)
        XFreeCursor(display, custom_cursor);
    XSync(display, False);
    XSetErrorHandler(previous_handler);
    XCloseDisplay(display);
}

void AppWindow::Native::saveGamma() {
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base))
        return;
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr)
        return;
    for (int i = 0; i < resources->ncrtc; i++) {
        if (XRRGetCrtcGammaSize(display, resources->crtcs[i]) <= 0)
            continue;
        if (XRRCrtcGamma *gamma = XRRGetCrtcGamma(display, resources->crtcs[i]))
            desktop_gamma.append({resources->crtcs[i], gamma});
    }
    XRRFreeScreenResources(resources);
}

// Every mode of every connected output that shows on a CRTC, in the server's order.
void AppWindow::Native::listModes(XRRScreenResources *resources, Vector<VideoMode> &modes,
                                  Vector<ModeChoice> &choices) {
    RROutput primary = XRRGetOutputPrimary(display, root);
    for (int i = 0; i < resources->noutput; i++) {
        XRROutputInfo *info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (info == nullptr)
            continue;
        for (int m = 0; info->connection == RR_Connected && info->crtc && m < info->nmode; m++) {
            for (int k = 0; k < resources->nmode; k++) {
                const XRRModeInfo &mode = resources->modes[k];
                if (mode.id != info->modes[m])
                    continue;
                double rate = mode.hTotal && mode.vTotal
                                  ? double(mode.dotClock) / (double(mode.hTotal) * mode.vTotal)
                                  : 0.0;
                modes.append(
                    {i, int(mode.width), int(mode.height), resources->outputs[i] == primary});
                choices.append({resources->outputs[i], info->crtc, mode.id, rate});
            }
        }
        XRRFreeOutputInfo(info);
    }
}

/* Construction.
 */

AppWindow::AppWindow(int form)
    : native(form == FORM_X11 ? Native::open() : nullptr),
      win32(form == FORM_WIN32 ? openWin32() : nullptr) {
    title = "AppWindow";
}

AppWindow::~AppWindow() {
    if (created)
        destroyWindow();
    restoreDesktopMode();
    delete native;
    closeWin32(win32);
}

void *AppWindow::getDisplay() const {
    return native ? native->display : nullptr;
}

// Windows are created with the visual of their parent, the root window.
unsigned long AppWindow::getVisual() const {
    if (native == nullptr)
        return 0;
    return XVisualIDFromVisual(DefaultVisual(native->display, DefaultScreen(native->display)));
}

/* Windows and modes.
 */

// Fullscreen and full windows are borderless popups that no window manager places; a fixed
// size is a hint to one. 0 when the server refused.
Window AppWindow::Native::createWindow(int x, int y, int width, int height, int flags) {
    int popup = (flags & (VIDEO_FULLSCREEN | VIDEO_FULLWINDOW)) != 0;
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.event_mask = EVENT_MASK;
    attributes.override_redirect = popup ? True : False;
    x_error = 0;
    Window window = XCreateWindow(display, root, x, y, unsigned(width), unsigned(height), 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
    XSync(display, False);
    if (window == 0 || x_error)
        return 0;
    if (!(flags & VIDEO_RESIZABLE)) {
        XSizeHints *hints = XAllocSizeHints();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    XSetWMProtocols(display, window, &wm_delete, 1);
    return window;
}

// Waits until the server has mapped the window: focus can only go to a viewable window.
static void waitMapped(Display *display, Window window) {
    XEvent event;
    for (int waited = 0; waited < MAP_WAIT_MSEC; waited++) {
        if (XCheckTypedWindowEvent(display, window, MapNotify, &event))
            return;
        Timer::usleep(1000);
    }
}

int AppWindow::createWindow() {
    if (win32)
        return createWin32Window();
    if (native == nullptr) {
        if (!create_context(0))
            return 0;
        created = 1;
        active = 1;
        return 1;
    }
    Display *display = native->display;
    int x = 0;
    int y = 0;
    if ((flags & VIDEO_FULLSCREEN) && !changeDisplayMode(x, y))
        return 0;
    Window created_window = native->createWindow(x, y, width, height, flags);
    if (created_window == 0) {
        Log::error("AppWindow::setVideoMode(): CreateWindowEx(): failed\n");
        restoreDesktopMode();
        return 0;
    }
    if (!create_context(created_window)) {
        XDestroyWindow(display, created_window);
        restoreDesktopMode();
        return 0;
    }
    window = created_window;
    created = 1;
    minimized = 0;
    if (native->input_method)
        native->input_context =
            XCreateIC(native->input_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                      XNClientWindow, window, XNFocusWindow, window, nullptr);
    applyTitle();
    applyIcon();
    XMapRaised(display, window);
    waitMapped(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    readPointer();
    applyGrab();
    applyCursor();
    return 1;
}

void AppWindow::destroyWindow() {
    if (win32)
        destroyWin32Window();
    if (native && native->input_context) {
        XDestroyIC(native->input_context);
        native->input_context = nullptr;
    }
    if (native && window) {
        XDestroyWindow(native->display, window);
        XSync(native->display, False);
    }
    window = 0;
    created = 0;
    minimized = 0;
    active = 0;
}

/* Fullscreen: the connected display's mode nearest to the requested size, on the CRTC that
 * shows it. The desktop configuration of that CRTC is kept until restoreDesktopMode.
 */
int AppWindow::changeDisplayMode(int &x, int &y) {
    if (native == nullptr)
        return 1;
    Display *display = native->display;
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, native->root);
    if (resources == nullptr) {
        Log::error("AppWindow::setVideoMode(): can't find suitable video mode\n");
        return 0;
    }
    Vector<VideoMode> modes;
    Vector<Native::ModeChoice> choices;
    native->listModes(resources, modes, choices);
    int found = findVideoMode(modes, width, height);
    if (found < 0) {
        XRRFreeScreenResources(resources);
        Log::error("AppWindow::setVideoMode(): can't find suitable video mode\n");
        return 0;
    }
    // The requested refresh rate picks among the modes of the chosen size on that output.
    for (int i = 0; refresh && i < modes.size(); i++) {
        if (choices[i].output == choices[found].output && modes[i].width == modes[found].width &&
            modes[i].height == modes[found].height && int(choices[i].rate + 0.5) == refresh)
            found = i;
    }
    width = modes[found].width;
    height = modes[found].height;
    const Native::ModeChoice &choice = choices[found];
    XRRCrtcInfo *crtc = XRRGetCrtcInfo(display, resources, choice.crtc);
    if (crtc == nullptr) {
        XRRFreeScreenResources(resources);
        Log::error("AppWindow::setVideoMode(): EnumDisplaySettingsEx(): failed\n");
        return 0;
    }
    if (!native->mode_changed) {
        native->crtc = choice.crtc;
        native->output = choice.output;
        native->desktop_mode = crtc->mode;
        native->desktop_x = crtc->x;
        native->desktop_y = crtc->y;
        native->desktop_rotation = crtc->rotation;
    }
    x = crtc->x;
    y = crtc->y;
    x_error = 0;
    RROutput output = choice.output;
    Status status = XRRSetCrtcConfig(display, resources, choice.crtc, CurrentTime, crtc->x, crtc->y,
                                     choice.mode, crtc->rotation, &output, 1);
    XSync(display, False);
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
    native->mode_changed = 1;
    if (status != RRSetConfigSuccess || x_error) {
        Log::error("AppWindow::setVideoMode(): ChangeDisplaySettingsEx(): failed\n");
        restoreDesktopMode();
        return 0;
    }
    return 1;
}

void AppWindow::moveWindow(int x, int y) {
    if (native == nullptr || window == 0)
        return;
    XMoveResizeWindow(native->display, window, x, y, unsigned(width), unsigned(height));
    XFlush(native->display);
}

void AppWindow::restoreDesktopMode() {
    if (native == nullptr || !native->mode_changed)
        return;
    Display *display = native->display;
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, native->root);
    if (resources) {
        XRRSetCrtcConfig(display, resources, native->crtc, CurrentTime, native->desktop_x,
                         native->desktop_y, native->desktop_mode, native->desktop_rotation,
                         &native->output, 1);
        XRRFreeScreenResources(resources);
    }
    XSync(display, False);
    native->mode_changed = 0;
}

int AppWindow::setGamma(float gamma) {
    Log::message("Set %.2f gamma value\n", double(gamma));
    if (native == nullptr)
        return 1;
    if (native->desktop_gamma.size() == 0)
        return 0;
    Display *display = native->display;
    int ramp[256];
    for (int i = 0; i < 256; i++)
        ramp[i] = getGammaEntry(i, gamma);
    // Each CRTC has its own ramp size: the 256 levels are resampled to it.
    for (const Native::CrtcGamma &saved : native->desktop_gamma) {
        int size = XRRGetCrtcGammaSize(display, saved.crtc);
        if (size <= 0)
            continue;
        XRRCrtcGamma *crtc_gamma = XRRAllocGamma(size);
        for (int i = 0; i < size; i++) {
            int level = size > 1 ? i * 255 / (size - 1) : 0;
            crtc_gamma->red[i] = crtc_gamma->green[i] = crtc_gamma->blue[i] =
                (unsigned short)(ramp[level]);
        }
        XRRSetCrtcGamma(display, saved.crtc, crtc_gamma);
        XRRFreeGamma(crtc_gamma);
    }
    XSync(display, False);
    return 1;
}

/* Title, icon, pointer.
 */

int AppWindow::setTitle(const char *text) {
    title.copy(text, int(strnlen(text, 1023)));
    applyTitle();
    return 1;
}

void AppWindow::applyTitle() {
    if (win32)
        applyWin32Title();
    if (native == nullptr || window == 0)
        return;
    XStoreName(native->display, window, title.get());
    XChangeProperty(native->display, window, native->net_wm_name, native->utf8_string, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(title.get()),
                    title.size());
    XFlush(native->display);
}

int AppWindow::setIcon(const unsigned char *pixels, int size) {
    icon.clear();
    icon_size = 0;
    if (pixels && size > 0) {
        icon.resize(size * size * 4);
        memcpy(icon.get(), pixels, size_t(size) * size * 4);
        icon_size = size;
    }
    applyIcon();
    return 1;
}

// _NET_WM_ICON is width, height and ARGB pixels, each in a long of the client's size.
void AppWindow::applyIcon() {
    if (native == nullptr || window == 0)
        return;
    if (icon_size == 0) {
        XDeleteProperty(native->display, window, native->net_wm_icon);
        XFlush(native->display);
        return;
    }
    Vector<unsigned long> data;
    data.append((unsigned long)icon_size);
    data.append((unsigned long)icon_size);
    for (int i = 0; i < icon_size * icon_size; i++) {
        const unsigned char *p = icon.get() + i * 4;
        data.append((unsigned long)p[3] << 24 | (unsigned long)p[0] << 16 |
                    (unsigned long)p[1] << 8 | p[2]);
    }
    XChangeProperty(native->display, window, native->net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(data.get()), data.size());
    XFlush(native->display);
}

int AppWindow::setMouseCursor(const unsigned char *pixels, int size, int x, int y) {
    if (!created)
        return 0;
    if (native == nullptr)
        return 1;
    if (native->custom_cursor) {
        XFreeCursor(native->display, native->custom_cursor);
        native->custom_cursor = 0;
    }
    if (pixels && size > 0) {
        XcursorImage *image = XcursorImageCreate(size, size);
        image->xhot = unsigned(x);
        image->yhot = unsigned(y);
        // Xcursor takes premultiplied ARGB.
        for (int i = 0; i < size * size; i++) {
            const unsigned char *p = pixels + i * 4;
            unsigned a = p[3];
            image->pixels[i] =
                a << 24 | (p[0] * a / 255) << 16 | (p[1] * a / 255) << 8 | (p[2] * a / 255);
        }
        native->custom_cursor = XcursorImageLoadCursor(native->display, image);
        XcursorImageDestroy(image);
    }
    applyCursor();
    return 1;
}

void AppWindow::applyCursor() {
    if (native == nullptr || window == 0)
        return;
    Display *display = native->display;
    if (mouse_show || !active) {
        XDefineCursor(display, window, native->custom_cursor);
    } else {
        if (native->blank_cursor == 0) {
            char empty = 0;
            Pixmap pixmap = XCreateBitmapFromData(display, window, &empty, 1, 1);
            XColor black = {};
            native->blank_cursor =
                XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
            XFreePixmap(display, pixmap);
        }
        XDefineCursor(display, window, native->blank_cursor);
    }
    XFlush(display);
}

void AppWindow::applyGrab() {
    if (native == nullptr || window == 0)
        return;
    if (mouse_grab && active)
        XGrabPointer(native->display, window, True,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, window, None, CurrentTime);
    else
        XUngrabPointer(native->display, CurrentTime);
    XFlush(native->display);
}

void AppWindow::movePointer() {
    if (win32)
        moveWin32Pointer();
    if (native == nullptr || window == 0)
        return;
    XWarpPointer(native->display, None, window, 0, 0, 0, 0, mouse_x, mouse_y);
    XFlush(native->display);
}

void AppWindow::readPointer() {
    if (win32)
        readWin32Pointer();
    if (native == nullptr || window == 0)
        return;
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    unsigned int mask = 0;
    XQueryPointer(native->display, window, &root, &child, &root_x, &root_y, &mouse_x, &mouse_y,
                  &mask);
}

// A release that happened where the window could not see it (outside it, while another
// client grabbed the pointer) still releases the button. A button pressed since the last poll
// is left to its release event, still queued: released here, a press that the frames saw once
// would already read up in the next frame instead of in the one after.
void AppWindow::pollButtons() {
    if (native == nullptr || window == 0)
        return;
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(native->display, window, &root, &child, &root_x, &root_y, &x, &y, &mask))
        return;
    const struct {
        int bit;
        unsigned int mask;
    } polled[] = {
        {BUTTON_LEFT, Button1Mask}, {BUTTON_MIDDLE, Button2Mask}, {BUTTON_RIGHT, Button3Mask}};
    for (const auto &button : polled) {
        if ((buttons & button.bit) && !(mask & button.mask) &&
            !(native->pressed_since_poll & button.bit))
            releaseButton(button.bit);
    }
    native->pressed_since_poll = 0;
}

/* Events.
 */

int AppWindow::Native::isDoubleClick(const XButtonEvent &event) {
    int twice = click_valid && event.time - click_time <= Time(DOUBLE_CLICK_MSEC) &&
                abs(event.x - click_x) <= DOUBLE_CLICK_PIXELS &&
                abs(event.y - click_y) <= DOUBLE_CLICK_PIXELS;
    // The press after a double click starts a new pair.
    click_valid = !twice;
    click_time = event.time;
    click_x = event.x;
    click_y = event.y;
    return twice;
}

// The character that the key gives with the current modifiers when it gives exactly one,
// else 0.
unsigned int AppWindow::Native::lookupCharacter(XKeyEvent &event) {
    char text[16];
    KeySym keysym = NoSymbol;
    Status status = 0;
    int size = 0;
    if (input_context) {
        size = Xutf8LookupString(input_context, &event, text, sizeof(text) - 1, &keysym, &status);
        if (status != XLookupChars && status != XLookupBoth)
            size = 0;
    } else {
        // Latin-1 text: each byte is its own character.
        size = XLookupString(&event, text, sizeof(text) - 1, &keysym, nullptr);
        return size == 1 ? (unsigned char)text[0] : 0;
    }
    text[size] = '\0';
    unsigned int code = 0;
    int used = size ? String::utf8ToUnicode(text, code) : 0;
    return used == size && size > 0 ? code : 0;
}

int AppWindow::Native::waitsForUp(const XEvent &event) const {
    unsigned int button = event.xbutton.button;
    return event.type == ButtonPress && button < 16 && buttonBit(button) &&
           released_in[button] != 0 && frames_pumped - released_in[button] < 2;
}

// Waits for events while the window is inactive or minimized, unless the frame must run. A
// press that must wait for a frame to see its button up stops the pump: it and the events
// after it stay queued for a later frame, in their order.
void AppWindow::pumpEvents() {
    if (win32)
        pumpWin32Messages();
    if (native == nullptr)
        return;
    native->frames_pumped++;
    // Neither the screen saver nor display power saving starts while the window has the focus.
    if (active)
        XResetScreenSaver(native->display);
    while (window) {
        if (XPending(native->display) == 0 && (update_always || (!minimized && active)))
            break;
        XEvent event;
        XPeekEvent(native->display, &event);
        if (native->waitsForUp(event))
            break;
        XNextEvent(native->display, &event);
        native->dispatch(*this, event);
    }
}

void AppWindow::Native::dispatchKey(AppWindow &owner, XKeyEvent &event) {
    int key = translateKey(XLookupKeysym(&event, 0));
    unsigned char &down = held[event.keycode & 0xff];
    if (event.type == KeyRelease) {
        down = 0;
        owner.keyUp(key);
        return;
    }
    unsigned int unicode = lookupCharacter(event);
    int repeat = down;
    down = 1;
    owner.keyDown(key, unicode, repeat);
}

void AppWindow::Native::dispatchButton(AppWindow &owner, const XButtonEvent &event) {
    if (event.type == ButtonRelease) {
        if (int bit = buttonBit(event.button)) {
            owner.releaseButton(bit);
            if (event.button < 16)
                released_in[event.button] = frames_pumped;
        }
    } else if (event.button == Button1 && isDoubleClick(event)) {
        owner.pressButton(BUTTON_DCLICK);
    } else if (event.button == Button4) {
        owner.pressButton(BUTTON_UP);
    } else if (event.button == Button5) {
        owner.pressButton(BUTTON_DOWN);
    } else if (int bit = buttonBit(event.button)) {
        owner.pressButton(bit);
        pressed_since_poll |= bit;
    }
}

void AppWindow::Native::dispatch(AppWindow &owner, XEvent &event) {
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        dispatchKey(owner, event.xkey);
        break;
    case ButtonPress:
    case ButtonRelease:
        dispatchButton(owner, event.xbutton);
        break;
    case FocusIn:
    case FocusOut:
        // Focus moving between the window and its pointer or children is no change.
        if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer ||
            event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
            break;
        if (event.type == FocusIn)
            owner.focusIn();
        else
            owner.focusOut();
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == owner.window)
            owner.resized(event.xconfigure.width, event.xconfigure.height);
        break;
    case MapNotify:
    case UnmapNotify:
        if (event.xany.window == owner.window)
            owner.minimizedChanged(event.type == UnmapNotify);
        break;
    case ClientMessage:
        if (event.xclient.message_type == wm_protocols &&
            Atom(event.xclient.data.l[0]) == wm_delete)
            owner.quit();
        break;
    case DestroyNotify:
        // Another client destroyed the window: it is closed.
        if (event.xdestroywindow.window == owner.window) {
            owner.window = 0;
            owner.created = 0;
            owner.quit();
        }
        break;
    case SelectionRequest:
        serveSelection(event.xselectionrequest);
        break;
    case MappingNotify:
        // The keyboard map changed: key lookups must read it again.
        XRefreshKeyboardMapping(&event.xmapping);
        break;
    }
}

/* Clipboard: the window owns CLIPBOARD after setClipboard and answers other clients from the
 * event pump; reading it asks the owner (this window included) and waits a bounded time.
 */

void AppWindow::Native::serveSelection(const XSelectionRequestEvent &request) {
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    Atom property = request.property ? request.property : request.target;
    if (request.target == targets) {
        Atom list[] = {targets, utf8_string, XA_STRING};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(list), 3);
        reply.property = property;
    } else if (request.target == utf8_string || request.target == XA_STRING) {
        XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(clipboard_text.get()),
                        clipboard_text.size());
        reply.property = property;
    }
    XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent *>(&reply));
    XFlush(display);
}

void AppWindow::setClipboard(const char *text) {
    if (native == nullptr) {
        App::setClipboard(text);
        return;
    }
    if (window == 0)
        return;
    native->clipboard_text = text ? text : "";
    XSetSelectionOwner(native->display, native->clipboard, window, CurrentTime);
    XFlush(native->display);
}

const char *AppWindow::getClipboard() {
    if (native == nullptr)
        return App::getClipboard();
    char *buffer = native->clipboard_buffer;
    buffer[0] = '\0';
    if (window == 0)
        return buffer;
    Display *display = native->display;
    XConvertSelection(display, native->clipboard, native->utf8_string, native->transfer, window,
                      CurrentTime);
    XEvent event;
    int answered = 0;
    for (int waited = 0; !answered && waited < CLIPBOARD_WAIT_MSEC; waited++) {
        while (XCheckTypedEvent(display, SelectionRequest, &event))
            native->serveSelection(event.xselectionrequest);
        answered = XCheckTypedWindowEvent(display, window, SelectionNotify, &event);
        if (!answered)
            Timer::usleep(1000);
    }
    if (!answered || event.xselection.property == None)
        return buffer;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, native->transfer, 0, CLIPBOARD_SIZE / 4, True,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data && format == 8) {
        size_t size = count < CLIPBOARD_SIZE - 1 ? count : CLIPBOARD_SIZE - 1;
        memcpy(buffer, data, size);
        buffer[size] = '\0';
    }
    if (data)
        XFree(data);
    return buffer;
}

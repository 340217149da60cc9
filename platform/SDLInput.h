/* SDLInput: game pads and joysticks through the system's SDL2, opened at run time, so that the
 * engine library links no input library and runs where none is installed.
 *
 * Pads and joysticks share one library reference count. The first reference opens the library
 * that the library name setting names ("libSDL2-2.0.so.0"), resolves its entries (the sdl
 * table) and starts SDL's game-controller subsystem; the last one stops that subsystem only,
 * never SDL as a whole, since the sound back end may play through SDL's audio. The library
 * stays mapped for the life of the process (SDL keeps hot-plug state of its own in it): a
 * release only forgets it, and a later acquire opens it again.
 *
 * SDL has one event queue for the process. update drains it once per engine frame, however
 * many devices ask, and hands each event to every SDLEventQueue open for the device it names;
 * events of devices nobody opened are dropped. A device queue keeps the first 32 events of a
 * frame, as a buffered input device would, and drops the rest.
 *
 * Rules of use: main thread only. The library installs no signal handlers (the engine handles
 * Ctrl+C itself) and reports joystick events without a focused window, so devices work in
 * headless runs.
 */

#pragma once

#include <SDL2/SDL.h>

#define VELORIN_SDL_FUNCTIONS(F)                                                                  \
    F(SDL_SetHint)                                                                                \
    F(SDL_InitSubSystem)                                                                          \
    F(SDL_QuitSubSystem)                                                                          \
    F(SDL_PumpEvents)                                                                             \
    F(SDL_PeepEvents)                                                                             \
    F(SDL_NumJoysticks)                                                                           \
    F(SDL_IsGameController)                                                                       \
    F(SDL_GameControllerOpen)                                                                     \
    F(SDL_GameControllerClose)                                                                    \
    F(SDL_GameControllerGetAttached)                                                              \
    F(SDL_GameControllerGetAxis)                                                                  \
    F(SDL_GameControllerGetJoystick)                                                              \
    F(SDL_GameControllerRumble)                                                                   \
    F(SDL_JoystickOpen)                                                                           \
    F(SDL_JoystickClose)                                                                          \
    F(SDL_JoystickGetAttached)                                                                    \
    F(SDL_JoystickInstanceID)                                                                     \
    F(SDL_JoystickGetType)                                                                        \
    F(SDL_JoystickName)                                                                           \
    F(SDL_JoystickNumAxes)                                                                        \
    F(SDL_JoystickNumHats)                                                                        \
    F(SDL_JoystickNumButtons)

// The resolved entries, named as SDL names them; all null while the library is not loaded.
struct SDLFunctions {
#define VELORIN_SDL_ENTRY(name) decltype(&::name) name = nullptr;
    VELORIN_SDL_FUNCTIONS(VELORIN_SDL_ENTRY)
#undef VELORIN_SDL_ENTRY
};

extern SDLFunctions sdl;

// The events of one open device, in the order SDL reported them.
class SDLEventQueue {
public:
    static constexpr int CAPACITY = 32;

    explicit SDLEventQueue(SDL_JoystickID device);
    ~SDLEventQueue();
    SDLEventQueue(const SDLEventQueue &) = delete;
    SDLEventQueue &operator=(const SDLEventQueue &) = delete;

    // Takes the oldest event; 0 when none is left.
    int next(SDL_Event &event);

private:
    friend class SDLInput;
    void push(const SDL_Event &event);

    SDL_JoystickID device;
    SDL_Event events[CAPACITY];
    int head = 0;
    int count = 0;
};

class SDLInput {
public:
    SDLInput() = delete;

    // Takes a reference for an initialised device object. The first opens the library and
    // starts the subsystem; 0 when that fails, reported in the caller's name (owner, such as
    // "ControlsXPad360"), and then no reference is held.
    static int acquire(const char *owner);
    // Gives back one reference that acquire took.
    static void release();
    static int isLoaded();
    static int getNumReferences();

    // Drains SDL's event queue into the device queues, at most once per engine frame.
    static void update();

    // The library file that the first acquire opens; the name must outlive that call.
    static void setLibraryName(const char *name);
    static const char *getLibraryName();

private:
    friend class SDLEventQueue;
    static int load(const char *owner);
    static void dispatch(const SDL_Event &event);
};

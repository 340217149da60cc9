/*
 * Opens SDL2 at run time and routes its device events into per-device queues. acquire calls load
 * for the first reference, load fills the sdl table, and release empties the table with the last
 * one. update takes events from SDL in blocks and gives each to dispatch, which pushes it to the
 * queues registered for its device. Queues register themselves on construction, whether or not the
 * library is loaded.
 */
#include "platform/SDLInput.h"

#include "corelib/Log.h"
#include "platform/EngineGlobals.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

SDLFunctions sdl;

namespace {

const char *library_name = "libSDL2-2.0.so.0";
void *library = nullptr;
int num_references = 0;
// The engine frame whose events update has drained; none before the first.
int pumped_frame = 0;
bool pumped = false;
// Not owned: the constructor and destructor of SDLEventQueue add and remove the entries, so
// dispatch never meets a destroyed queue.
std::vector<SDLEventQueue *> queues;

// A missing entry is counted rather than ending the load, so one attempt logs every function that
// the library lacks.
template <class Function>
void resolve_entry(Function &entry, void *opened, const char *owner, const char *function,
                   int &missing) {
    entry = reinterpret_cast<Function>(dlsym(opened, function));
    if (entry != nullptr)
        return;
    Log::warning("%s::init(): can't find \"%s\" function in \"%s\" library\n", owner, function,
                 library_name);
    missing++;
}

// The device an input event comes from; -1 for events of no open device (added devices name
// an index, not an instance).
SDL_JoystickID event_device(const SDL_Event &event) {
    // Each group of event types keeps its device id in its own member of the SDL_Event union, so
    // the member read must match the type.
    switch (event.type) {
    case SDL_JOYAXISMOTION:
        return event.jaxis.which;
    case SDL_JOYHATMOTION:
        return event.jhat.which;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        return event.jbutton.which;
    case SDL_CONTROLLERAXISMOTION:
        return event.caxis.which;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        return event.cbutton.which;
    default:
        return -1;
    }
}

} // namespace

/* SDLEventQueue.
 */

SDLEventQueue::SDLEventQueue(SDL_JoystickID device) : device(device) {
    queues.push_back(this);
}

SDLEventQueue::~SDLEventQueue() {
    queues.erase(std::find(queues.begin(), queues.end(), this));
}

void SDLEventQueue::push(const SDL_Event &event) {
    // A full queue keeps its older events and drops the new one.
    if (count == CAPACITY)
        return;
    // The ring wraps without moving events: with head 30 and count 5 the new event goes to slot
    // (30 + 5) % 32 = 3.
    events[(head + count) % CAPACITY] = event;
    count++;
}

int SDLEventQueue::next(SDL_Event &event) {
    if (count == 0)
        return 0;
    event = events[head];
    head = (head + 1) % CAPACITY;
    count--;
    return 1;
}

/* SDLInput.
 */

int SDLInput::load(const char *owner) {
    Log::message("Loading \"%s\"...\n", library_name);
    void *opened = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    // Entries go into a local table first, so a failure on the way leaves sdl and library
    // untouched and isLoaded still answers 0.
    SDLFunctions table;
    int missing = 0;
    if (opened != nullptr) {
#define VELORIN_SDL_RESOLVE(name) resolve_entry(table.name, opened, owner, #name, missing);
        VELORIN_SDL_FUNCTIONS(VELORIN_SDL_RESOLVE)
#undef VELORIN_SDL_RESOLVE
    }
    if (opened == nullptr || missing != 0) {
        Log::error("%s::init(): can't load \"%s\" library\n", owner, library_name);
        return 0;
    }
    // The hints come before the subsystem starts, because SDL reads them while starting up.
    table.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    table.SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (table.SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::error("%s::init(): SDL_InitSubSystem() failed\n", owner);
        return 0;
    }
    sdl = table;
    library = opened;
    // Lets update drain again after a reload, even in a frame that was already pumped.
    pumped = false;
    return 1;
}

int SDLInput::acquire(const char *owner) {
    if (library == nullptr && !load(owner))
        return 0;
    num_references++;
    return 1;
}

void SDLInput::release() {
    // With two references the count drops to 1 and the function returns; only the step from 1 to 0
    // goes on to close. A release at 0 is ignored, so the count can't go negative.
    if (num_references == 0 || --num_references > 0)
        return;
    Log::message("Close \"%s\"\n", library_name);
    // Must come before the table is cleared, since the call goes through it.
    sdl.SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    sdl = SDLFunctions();
    library = nullptr;
}

int SDLInput::isLoaded() {
    return library != nullptr;
}

int SDLInput::getNumReferences() {
    return num_references;
}

void SDLInput::dispatch(const SDL_Event &event) {
    SDL_JoystickID device = event_device(event);
    if (device < 0)
        return;
    // No early exit: several queues may be open for one device, and each gets its own copy.
    for (SDLEventQueue *queue : queues) {
        if (queue->device == device)
            queue->push(event);
    }
}

void SDLInput::update() {
    // The pumped flag is needed beside the frame number, because the first frame may have the same
    // number as the initial pumped_frame.
    if (library == nullptr || (pumped && pumped_frame == engine_globals.frame))
        return;
    pumped = true;
    pumped_frame = engine_globals.frame;
    sdl.SDL_PumpEvents();
    SDL_Event events[64];
    int received = 0;
    // Asks until SDL has nothing left or reports an error (a negative count): 100 waiting events
    // come as 64, then 36, then 0. SDL_GETEVENT removes what it returns, and the range spans all
    // event types, so events that dispatch ignores leave SDL's queue too.
    while ((received = sdl.SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT,
                                          SDL_LASTEVENT)) > 0) {
        for (int i = 0; i < received; i++)
            dispatch(events[i]);
    }
}

void SDLInput::setLibraryName(const char *name) {
    library_name = name;
}

const char *SDLInput::getLibraryName() {
    return library_name;
}

// Fuzz target of the state pairs of the sound, player and controls script classes: what a
// saved script state gives each object that a script constructed. The first byte picks the
// class (ambient source, sound source, reverb zone, dummy player, spectator, dummy controls,
// game pad, joystick, persecutor or actor), the rest is the object's saved part, read by the
// class's restore as an interpreter restoring its objects would. Damage ends in a script error, which deletes the
// object made for it; an object that restores saves to bytes that restore and save again to
// the same bytes. Pads and joysticks restore without an input library, so no device of the
// machine changes what a record does.

#include "bindings/world/NodeScriptState.h"
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzPlayers.h"
#include "fuzz/FuzzSound.h"
#include "fuzz/FuzzWorld.h"
#include "platform/SDLInput.h"
#include "players/ControlsJoystick.h"
#include "players/ControlsXPad360.h"
#include "script/ExternClass.h"

#include <memory>
#include <string>

namespace {

using Bytes = std::string;

template <class T>
using Save = void (*)(Stream *, T *);
template <class T>
using RestoreFunction = T *(*)(Stream *);

// The object the record gives, or null after the script error that refused it.
template <class T>
std::unique_ptr<T> restored(RestoreFunction<T> restore, const Bytes &record) {
    Buffer input;
    input.write(record.data(), 1, record.size());
    input.seekSet(0);
    try {
        return std::unique_ptr<T>(restore(&input));
    } catch (const char *) {
        return nullptr;
    }
}

template <class T>
Bytes saved(Save<T> save, T *object) {
    Buffer output;
    save(&output, object);
    return Bytes(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
}

template <class T>
void roundTrip(Save<T> save, RestoreFunction<T> restore, const Bytes &record) {
    std::unique_ptr<T> object = restored(restore, record);
    if (object == nullptr)
        return;
    Bytes first = saved(save, object.get());
    // Instance ids are unique among the living: the first goes before its bytes come back.
    object.reset();
    std::unique_ptr<T> again = restored(restore, first);
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(saved(save, again.get()) == first);
}

template <class T>
void nodeRoundTrip(const Bytes &record) {
    roundTrip<T>(&nodeSaveState<T>, &nodeRestoreState<T>, record);
}

template <class T>
void stateRoundTrip(const Bytes &record) {
    roundTrip<T>(&ExternClassSaveState<T>, &ExternClassRestoreState<T>, record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int choice = input.byte() % 10;
    Bytes record = input.rest();
    FuzzWorld world;
    FuzzSound sound;
    FuzzPlayerControls controls;
    SDLInput::setLibraryName("velorin-fuzz-without-sdl.so");
    switch (choice) {
    case 0:
        stateRoundTrip<AmbientSource>(record);
        break;
    case 1:
        nodeRoundTrip<SoundSource>(record);
        break;
    case 2:
        nodeRoundTrip<SoundReverb>(record);
        break;
    case 3:
        nodeRoundTrip<PlayerDummy>(record);
        break;
    case 4:
        nodeRoundTrip<PlayerSpectator>(record);
        break;
    case 5:
        stateRoundTrip<ControlsDummy>(record);
        break;
    case 6:
        stateRoundTrip<ControlsXPad360>(record);
        break;
    case 7:
        stateRoundTrip<ControlsJoystick>(record);
        break;
    case 8:
        nodeRoundTrip<PlayerPersecutor>(record);
        break;
    default:
        nodeRoundTrip<PlayerActor>(record);
        break;
    }
    SDLInput::setLibraryName("libSDL2-2.0.so.0");
    return 0;
}

/* XA2Ext: the XAudio2 engine object of the process, its mastering voice and the F3DAudio
 * instance that positions voices for the mastering voice's speakers.
 *
 * init creates the engine (FAudioCreate: no flags, any processor), the mastering voice of the
 * default device with its own channel count and rate, reads the device's speaker mask and
 * initialises F3DAudio for it with a speed of sound of 343.5. FAudio plays through SDL2's audio
 * output (SDL_AUDIODRIVER chooses the driver) on an audio thread of its own. shutdown destroys
 * the mastering voice and releases the engine. There is no COM on this platform: nothing is
 * initialised or ended per thread.
 *
 * checkError turns an FAudio result into a log line.
 *
 * Rules of use:
 * - Include from the back end's .cpp files only (it brings in FAudio's headers). Call init
 *   after XA2Wrapper::init, on the main thread; destroy every source voice before shutdown.
 * - A program that renders offline (the tests, the benchmark) may give an engine procedure
 *   before init: init installs it on the engine before the mastering voice starts the device,
 *   so it sees every quantum the engine mixes. Null removes it.
 */

#pragma once

#include "sound/xa2/XA2Functions.h"

#include <cstdint>

class XA2Ext {
public:
    XA2Ext() = delete;

    // The speed of sound F3DAudio is initialised with, in its units per second.
    static constexpr float SPEED_OF_SOUND = 343.5f;

    // 1 when the engine, its mastering voice and F3DAudio are ready, else 0 with the reasons
    // logged.
    static int init();
    // Always 1.
    static int shutdown();
    // Whether the engine exists.
    static int isInitialized();

    static FAudio *getXAudio2();
    static FAudioMasteringVoice *getMasteringVoice();
    // Creation flags, input channels and input rate of the mastering voice; zero when none.
    static const FAudioVoiceDetails &getMasteringVoiceDetails();
    // The speaker mask of device 0; 0 when none.
    static int getChannelMask();
    // The F3DAudio instance (F3DAUDIO_HANDLE_BYTESIZE bytes).
    static const uint8_t *getX3DAudio();

    // The engine into out; FAudio's result (0 for success, out then set).
    static uint32_t create_engine(FAudio **out, uint32_t flags, uint32_t processor);
    // 0 for a success, else the error logged and 1.
    static int checkError(uint32_t result);

    static void setEngineProcedure(FAudioEngineProcedureEXT procedure, void *user);
};

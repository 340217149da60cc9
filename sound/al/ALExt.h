/* ALExt: the OpenAL device and context of the process, the effects extension's entries and
 * what the implementation reports about itself.
 *
 * init opens the default output device, makes a context with two auxiliary sends per source
 * current, resolves the effects extension (all 33 entries or none), looks up the multichannel
 * formats (0 when unknown), reads the implementation's strings and selects the linear clamped
 * distance model: a source's gain falls linearly from its reference distance to its maximum
 * distance and is clamped outside that range. shutdown destroys the context and closes the
 * device.
 *
 * The error helpers drain OpenAL's error state into the log, one line per pending code.
 *
 * Rules of use:
 * - Include from the back end's .cpp files only (it brings in the OpenAL headers). Call init
 *   after ALWrapper::init; main thread only, but for the sound thread's refills, which use the
 *   current context under the sound lock.
 * - A program that renders offline (the tests, the benchmark) may replace the device opener
 *   before init, with attributes that join the context's list.
 */

#pragma once

#include "sound/al/ALFunctions.h"

class ALExt {
public:
    ALExt() = delete;

    // Opens a device, or returns null.
    using DeviceOpener = ALCdevice *(*)();

    // 1 when a device is open and its context current, else 0 with the reasons logged.
    static int init();
    // Always 1.
    static int shutdown();
    static int isInitialized();

    // The opener of init and the attribute pairs (ending in 0) added to the context's list;
    // null puts back the default device and no attributes.
    static void setDeviceOpener(DeviceOpener opener, const ALCint *attributes);

    static ALCdevice *getDevice();
    static ALCcontext *getContext();

    static const char *getVendor();
    static const char *getRenderer();
    static const char *getVersion();
    static const char *getExtensions();
    static const char *getContextExtensions();

    static int isExtensionSupported(const char *name);
    static int isContextExtensionSupported(const char *name);
    // Whether every entry of the effects extension resolved.
    static int hasEFXFunctions();

    // The multichannel formats, 0 when the implementation does not know them.
    static ALenum getFormatQuad16();
    static ALenum getFormat51Chn16();
    static ALenum getFormat61Chn16();
    static ALenum getFormat71Chn16();

    // Log one error code; 0 for code 0 (nothing logged), else 1.
    static int printError(int code);
    static int printContextError(int code);
    // Drain the pending errors; 1 when at least one was logged.
    static int checkErrors();
    static int checkContextErrors();

    // Runs the calls with the error state cleared, then logs what they raised; 1 when nothing.
    template <class Calls>
    static int checked(Calls calls) {
        al.alGetError();
        calls();
        return !checkErrors();
    }
};

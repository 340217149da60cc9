/*
 * Keeps one device, one context and what was learned about them in file-level variables that the
 * static methods share. init fills them in order: device, context, current context, then the
 * lookups that need a current context; a step that fails undoes the earlier ones. The getters hand
 * back the stored values without calling OpenAL, and shutdown puts these variables back to their
 * empty state. The chosen opener and its attributes outlive a shutdown.
 */
#include "sound/al/ALExt.h"

#include "corelib/Log.h"

namespace {

ALCdevice *open_default_device() {
    return al.alcOpenDevice(nullptr);
}

ALExt::DeviceOpener device_opener = open_default_device;
// Borrowed from the caller of setDeviceOpener and read only when init builds the list, so the
// array has to live until then.
const ALCint *extra_attributes = nullptr;

ALCdevice *device = nullptr;
ALCcontext *context = nullptr;

struct Formats {
    ALenum quad16 = 0;
    ALenum chn51 = 0;
    ALenum chn61 = 0;
    ALenum chn71 = 0;
};
Formats formats;

struct Strings {
    const char *vendor = nullptr;
    const char *renderer = nullptr;
    const char *version = nullptr;
    const char *extensions = nullptr;
    const char *context_extensions = nullptr;
};
Strings strings;

// The context's attributes: two auxiliary sends, then the opener's pairs; zeros end the list.
void build_attributes(ALCint (&attributes)[128]) {
    int count = 0;
    attributes[count++] = ALC_MAX_AUXILIARY_SENDS;
    attributes[count++] = 2;
    // The list starts with one pair, and a pair is added only while count is below 126. The last
    // one that fits fills slots 124 and 125, so at most 62 extra pairs go in and slots 126 and 127
    // keep the zeros that init put there as the terminator.
    for (const ALCint *extra = extra_attributes; extra && extra[0] && count < 126; extra += 2) {
        attributes[count++] = extra[0];
        attributes[count++] = extra[1];
    }
}

void close_device() {
    al.alcCloseDevice(device);
    device = nullptr;
}

// The effects entries, all or none: a context that lacks one plays without effects.
void resolve_efx() {
    // Filled aside and published only when nothing is missing, so efx never holds a partial set.
    EFXFunctions table;
    int missing = 0;
#define VELORIN_RESOLVE(name)                                                                     \
    table.name = reinterpret_cast<decltype(table.name)>(al.alGetProcAddress(#name));              \
    missing += table.name == nullptr;
    VELORIN_EFX_FUNCTIONS(VELORIN_RESOLVE)
#undef VELORIN_RESOLVE
    efx = missing == 0 ? table : EFXFunctions();
}

// ALC and AL number their errors from the same value but in a different order, so one code has two
// meanings: 0xA003 is an invalid value from alGetError but an invalid enum from alcGetError.
const char *error_text(int code, int context_error) {
    switch (code) {
    case AL_INVALID_NAME:
        return context_error ? "invalid device" : "invalid name";
    case AL_INVALID_ENUM:
        return context_error ? "invalid context" : "invalid enum";
    case AL_INVALID_VALUE:
        return context_error ? "invalid enum" : "invalid value";
    case AL_INVALID_OPERATION:
        return context_error ? "invalid value" : "invalid operation";
    case AL_OUT_OF_MEMORY:
        return "out of memory";
    default:
        return nullptr;
    }
}

int print_error(int code, const char *prefix, int context_error) {
    if (code == 0)
        return 0;
    if (const char *text = error_text(code, context_error))
        Log::error("%s: %s\n", prefix, text);
    else
        Log::error("%s: 0x%04X\n", prefix, unsigned(code));
    // Unknown codes return 1 too, so the draining loops go on until they read 0.
    return 1;
}

} // namespace

int ALExt::init() {
    device = device_opener();
    if (device == nullptr) {
        Log::error("ALExt::init(): can't open device\n");
        return 0;
    }
    ALCint attributes[128] = {};
    build_attributes(attributes);
    // Drops any older error, so that a failure logs only what the creation raised.
    al.alcGetError(device);
    context = al.alcCreateContext(device, attributes);
    if (context == nullptr) {
        // Has to come before close_device, since the error is read from the device.
        checkContextErrors();
        Log::error("ALExt::init(): can't create context\n");
        close_device();
        return 0;
    }
    al.alcGetError(device);
    if (!al.alcMakeContextCurrent(context)) {
        checkContextErrors();
        Log::error("ALExt::init(): can't set context\n");
        al.alcDestroyContext(context);
        context = nullptr;
        close_device();
        return 0;
    }
    resolve_efx();
    formats = {al.alGetEnumValue("AL_FORMAT_QUAD16"), al.alGetEnumValue("AL_FORMAT_51CHN16"),
               al.alGetEnumValue("AL_FORMAT_61CHN16"), al.alGetEnumValue("AL_FORMAT_71CHN16")};
    strings = {al.alGetString(AL_VENDOR), al.alGetString(AL_RENDERER), al.alGetString(AL_VERSION),
               al.alGetString(AL_EXTENSIONS), al.alcGetString(device, ALC_EXTENSIONS)};
    al.alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    return 1;
}

int ALExt::shutdown() {
    if (device != nullptr) {
        // A context must not be current when it is destroyed, and it has to be gone before its
        // device closes.
        al.alcMakeContextCurrent(nullptr);
        al.alcDestroyContext(context);
        context = nullptr;
        close_device();
    }
    strings = Strings();
    formats = Formats();
    efx = EFXFunctions();
    return 1;
}

int ALExt::isInitialized() {
    return device != nullptr;
}

void ALExt::setDeviceOpener(DeviceOpener opener, const ALCint *attributes) {
    device_opener = opener ? opener : open_default_device;
    // A null opener discards the attributes passed with it.
    extra_attributes = opener ? attributes : nullptr;
}

ALCdevice *ALExt::getDevice() {
    return device;
}

ALCcontext *ALExt::getContext() {
    return context;
}

const char *ALExt::getVendor() {
    return strings.vendor;
}

const char *ALExt::getRenderer() {
    return strings.renderer;
}

const char *ALExt::getVersion() {
    return strings.version;
}

const char *ALExt::getExtensions() {
    return strings.extensions;
}

const char *ALExt::getContextExtensions() {
    return strings.context_extensions;
}

int ALExt::isExtensionSupported(const char *name) {
    return al.alIsExtensionPresent(name) ? 1 : 0;
}

int ALExt::isContextExtensionSupported(const char *name) {
    return al.alcIsExtensionPresent(device, name) ? 1 : 0;
}

int ALExt::hasEFXFunctions() {
    // One entry stands for the whole table, because resolve_efx stores all entries or none.
    return efx.alGenEffects != nullptr;
}

ALenum ALExt::getFormatQuad16() {
    return formats.quad16;
}

ALenum ALExt::getFormat51Chn16() {
    return formats.chn51;
}

ALenum ALExt::getFormat61Chn16() {
    return formats.chn61;
}

ALenum ALExt::getFormat71Chn16() {
    return formats.chn71;
}

int ALExt::printError(int code) {
    return print_error(code, "OpenAL error", 0);
}

int ALExt::printContextError(int code) {
    return print_error(code, "OpenAL context error", 1);
}

int ALExt::checkErrors() {
    int logged = 0;
    while (printError(al.alGetError()))
        logged = 1;
    return logged;
}

int ALExt::checkContextErrors() {
    int logged = 0;
    while (printContextError(al.alcGetError(device)))
        logged = 1;
    return logged;
}

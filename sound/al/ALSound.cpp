/*
 * Finds out what the OpenAL device can do, then makes a stock of its objects that the renderer
 * borrows from and returns to. The constructor's order matters: extensions are checked, effects
 * probed, pools filled by what the probe found, and the renderer made last, as it takes effects
 * and slots at once. Filling and probing both judge success by al.alGetError, which hands out an
 * error and clears it, so stale errors are cleared first.
 */
#include "sound/al/ALSound.h"

#include "corelib/Log.h"
#include "sound/SoundBackEnd.h"
#include "sound/al/ALExt.h"
#include "sound/al/ALSoundRenderer.h"

namespace {

constexpr int MAX_SOURCES = 256;
// A voice can hold three filters, one direct and two for its sends, so 85 voices can take 255 and
// the pool may run out before the sources do. The renderer's lowpass then gives 0 and the path
// stays unfiltered.
constexpr int MAX_FILTERS = 256;
constexpr int MAX_EFFECTS = 16;
constexpr int MAX_EFFECT_SLOTS = 16;

// Objects are made one at a time until the implementation refuses one.
template <class Generate, class Is>
void fill_pool(ALSound::Pool &pool, int count, Generate generate, Is is) {
    pool.names.reserve(count);
    for (int i = 0; i < count; i++) {
        al.alGetError();
        ALuint id = 0;
        generate(1, &id);
        // An error or an invalid name ends the filling and keeps what was made: a refusal at the
        // 33rd source leaves a pool of 32.
        if (al.alGetError() != AL_NO_ERROR || !is(id))
            return;
        pool.names.append(id);
    }
}

template <class Delete, class Is>
void delete_pool(ALSound::Pool &pool, Delete remove, Is is) {
    for (ALuint id : pool.names) {
        if (is(id))
            remove(1, &id);
    }
    pool.used.clear();
    pool.names.clear();
}

int found_extension(const char *name, int found) {
    if (found)
        Log::message("Found %s\n", name);
    return found;
}

// Whether the effect accepts the type without an error.
int effect_type_works(ALuint effect, ALint type) {
    efx.alEffecti(effect, AL_EFFECT_TYPE, type);
    return al.alGetError() == AL_NO_ERROR;
}

} // namespace

unsigned int ALSound::Pool::alloc() {
    // The first free name wins: with 5, 6 and 7 pooled and 5 in use this gives 6, and 5 again once
    // it is freed.
    for (ALuint id : names) {
        if (!used.contains(id)) {
            used.append(id);
            return id;
        }
    }
    return 0;
}

void ALSound::Pool::free(unsigned int id) {
    // alloc gives 0 when no name is free, so callers may pass it back without a test, as the
    // renderer's release_filter does.
    if (id != 0)
        used.release(used.remove(id));
}

ALSound::ALSound() {
    ALCdevice *device = ALExt::getDevice();
    if (ALExt::isContextExtensionSupported("ALC_ENUMERATION_EXT"))
        Log::message("Renderer: %s\n", al.alcGetString(device, ALC_DEVICE_SPECIFIER));
    Log::message("OpenAL vendor:   %s\n", ALExt::getVendor());
    Log::message("OpenAL renderer: %s\n", ALExt::getRenderer());
    Log::message("OpenAL version:  %s\n", ALExt::getVersion());
    soundReportString("al_sound_vendor", ALExt::getVendor());
    soundReportString("al_sound_renderer", ALExt::getRenderer());
    soundReportString("al_sound_version", ALExt::getVersion());
    soundReportString("al_sound_extensions", ALExt::getExtensions());
    soundReportString("alc_sound_extensions", ALExt::getContextExtensions());
    require_extension("AL_EXT_LINEAR_DISTANCE");
    require_extension("AL_EXT_OFFSET");
    // The extension's presence is not enough, its functions must be bound too: probe calls them
    // through pointers that are null otherwise.
    has_efx = check_extension_context("ALC_EXT_EFX") && ALExt::hasEFXFunctions();
    if (has_efx)
        probe();
    log_found();
    al.alcGetIntegerv(device, ALC_MAX_AUXILIARY_SENDS, 1, &auxiliary_sends);
    fill_pools();
    Log::message("Maximum sources:         %d\n", getNumSources());
    Log::message("Maximum effect slots:    %d\n", getNumEffectSlots());
    Log::message("Maximum auxiliary sends: %d\n", auxiliary_sends);
    renderer = new ALSoundRenderer(this);
    Log::message("\n");
}

ALSound::~ALSound() {
    if (!ALExt::isInitialized())
        return;
    delete_pool(sources, al.alDeleteSources, al.alIsSource);
    // Without the effects functions these entries are null, but the filter and reverb flags then
    // stay 0, the three pools are empty, and nothing is called.
    delete_pool(filters, efx.alDeleteFilters, efx.alIsFilter);
    delete_pool(effects, efx.alDeleteEffects, efx.alIsEffect);
    delete_pool(effect_slots, efx.alDeleteAuxiliaryEffectSlots, efx.alIsAuxiliaryEffectSlot);
}

int ALSound::check_extension(const char *name) {
    return found_extension(name, ALExt::isExtensionSupported(name));
}

int ALSound::require_extension(const char *name) {
    if (!check_extension(name))
        Log::fatal("ALSound::require_extension(): required extension %s is not supported\n", name);
    return 1;
}

int ALSound::check_extension_context(const char *name) {
    return found_extension(name, ALExt::isContextExtensionSupported(name));
}

int ALSound::require_extension_context(const char *name) {
    if (!check_extension_context(name))
        Log::fatal("ALSound::require_extension_context(): required context extension %s is not "
                   "supported\n",
                   name);
    return 1;
}

// A low-pass filter and the two reverbs are tried on throw-away objects.
void ALSound::probe() {
    al.alGetError();
    ALuint filter = 0;
    efx.alGenFilters(1, &filter);
    if (al.alGetError() == AL_NO_ERROR) {
        efx.alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        has_filter = al.alGetError() == AL_NO_ERROR;
    }
    if (efx.alIsFilter(filter))
        efx.alDeleteFilters(1, &filter);
    // Drops an error left by the filter test, so that missing filters do not count against the
    // reverbs.
    al.alGetError();
    ALuint effect = 0;
    efx.alGenEffects(1, &effect);
    if (al.alGetError() == AL_NO_ERROR) {
        has_reverb = effect_type_works(effect, AL_EFFECT_REVERB);
        has_eax_reverb = effect_type_works(effect, AL_EFFECT_EAXREVERB);
    }
    if (efx.alIsEffect(effect))
        efx.alDeleteEffects(1, &effect);
}

void ALSound::log_found() const {
    const struct {
        int found;
        const char *text;
    } found[] = {
        {has_filter, "Found EFX Filter\n"},
        {has_reverb, "Found EFX Reverb\n"},
        {has_eax_reverb, "Found EAX Reverb\n"},
        {ALExt::getFormatQuad16() != 0, "Found QUAD16 format\n"},
        {ALExt::getFormat51Chn16() != 0, "Found 51CHN16 format\n"},
        {ALExt::getFormat61Chn16() != 0, "Found 61CHN16 format\n"},
        {ALExt::getFormat71Chn16() != 0, "Found 71CHN16 format\n"},
    };
    for (const auto &item : found) {
        if (item.found)
            Log::message("%s", item.text);
    }
}

void ALSound::fill_pools() {
    fill_pool(sources, MAX_SOURCES, al.alGenSources, al.alIsSource);
    if (has_filter)
        fill_pool(filters, MAX_FILTERS, efx.alGenFilters, efx.alIsFilter);
    if (has_reverb || has_eax_reverb) {
        fill_pool(effects, MAX_EFFECTS, efx.alGenEffects, efx.alIsEffect);
        // The renderer pairs one effect with each slot: 4 slots can make 4 pairs, the first for
        // the zones around the listener and the other 3 for zones around sources.
        fill_pool(effect_slots, MAX_EFFECT_SLOTS, efx.alGenAuxiliaryEffectSlots,
                  efx.alIsAuxiliaryEffectSlot);
    }
}

/* ALSound: the sound system of the OpenAL back end. It probes what the device can do (low-pass
 * filters, standard and EAX reverb, multichannel formats, auxiliary sends) and owns the pools of
 * OpenAL sources, filters, effects and auxiliary effect slots that its renderer plays with.
 *
 * The pools are made when the sound starts: up to 256 sources, 256 filters (when a low-pass
 * filter could be made), 16 effects and 16 effect slots (when a reverb could be made), each
 * holding what the implementation gave before its first refusal. Allocation hands out the first
 * free name in creation order, or 0 when none is free; freeing returns a name to its pool (0
 * and names not in use are ignored). The destructor deletes every pooled object.
 *
 * Rules of use: made by ALSoundManager::createSound once the manager's init succeeded; the
 * pools are used on the main thread under the sound lock, and are not locked themselves. A
 * device without "AL_EXT_LINEAR_DISTANCE" or "AL_EXT_OFFSET" is a fatal error here.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"
#include "sound/Sound.h"

class ALSound : public Sound {
public:
    ALSound();
    ~ALSound() override;

    // Whether the AL or context extension is present, logging "Found NAME" when it is; the
    // require forms end the program when it is not.
    static int check_extension(const char *name);
    static int require_extension(const char *name);
    static int check_extension_context(const char *name);
    static int require_extension_context(const char *name);

    int hasEFX() const { return has_efx; }
    int hasFilter() const { return has_filter; }
    int hasReverb() const { return has_reverb; }
    int hasEAXReverb() const { return has_eax_reverb; }
    int getNumAuxiliarySends() const { return auxiliary_sends; }
    int getNumSources() const { return sources.names.size(); }
    int getNumEffectSlots() const { return effect_slots.names.size(); }

    unsigned int allocSource() { return sources.alloc(); }
    unsigned int allocFilter() { return filters.alloc(); }
    unsigned int allocEffect() { return effects.alloc(); }
    unsigned int allocEffectSlot() { return effect_slots.alloc(); }
    void freeSource(unsigned int id) { sources.free(id); }
    void freeFilter(unsigned int id) { filters.free(id); }
    void freeEffect(unsigned int id) { effects.free(id); }
    void freeEffectSlot(unsigned int id) { effect_slots.free(id); }

    // OpenAL object names in creation order, and those handed out.
    struct Pool {
        Vector<unsigned int> names;
        Map<unsigned int> used;

        unsigned int alloc();
        void free(unsigned int id);
    };

private:
    void probe();
    void log_found() const;
    void fill_pools();

    int has_efx = 0;
    int has_filter = 0;
    int has_reverb = 0;
    int has_eax_reverb = 0;
    int auxiliary_sends = 0;
    Pool sources;
    Pool filters;
    Pool effects;
    Pool effect_slots;
};

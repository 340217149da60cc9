/* D3D11SamplerCache: the sampler states of texture flags, one per distinct combination of
 * addressing, border colour, filter, anisotropy and depth comparison, shared by every
 * Direct3D 11 texture of the process.
 *
 * A texture turns its flags into an index once (getIndex, when its flags are set) and fetches
 * the state by that index at each bind (get). The index packs, from the flags:
 * - addressing per axis (clamp 1, border 2, else wrap 0) and the border colour (white with
 *   Texture::BORDER_WHITE, else transparent black): a = (x * 9 + y * 3 + z) * 2 + white, 0-53;
 * - the filter: linear 1, else bilinear 2, else trilinear 3, else point 0 (the first bit wins);
 * - anisotropy 2, 4, 8, 16 as 1-4, else 0; depth comparison 0 or 1;
 * index = (filter + anisotropy * 4 + comparison * 20) * 54 + a, below NUM_SAMPLERS.
 * The state is made from the index alone, so that every flag set of one index has the same
 * state: linear and point filter with one mipmap; bilinear the same, or anisotropic with
 * anisotropy; trilinear filters between mipmaps, or anisotropic with anisotropy. A comparison
 * state compares with "less or equal" in the comparison form of its filter.
 *
 * Rules of use:
 * - Main thread only, with D3D11Ext holding the device; the cache holds no lock.
 * - The states belong to the cache, not to the textures: callers keep no reference. clear
 *   releases them all (when the device goes, or when the last texture does).
 */

#pragma once

struct ID3D11SamplerState;

class D3D11SamplerCache {
public:
    enum {
        NUM_ADDRESSES = 54,
        NUM_FILTERS = 40,
        NUM_SAMPLERS = NUM_FILTERS * NUM_ADDRESSES,
    };

    D3D11SamplerCache() = delete;

    static int getIndex(int flags);
    // The state of an index, made on its first use; null for an index outside the cache or when
    // the device refuses it. Every bind asks: a cached state costs one load.
    static ID3D11SamplerState *get(int index) {
        if (unsigned(index) < unsigned(NUM_SAMPLERS) && states[index])
            return states[index];
        return create(index);
    }
    static void clear();
    // The states made and not yet cleared.
    static int getCount();

private:
    static ID3D11SamplerState *create(int index);

    static ID3D11SamplerState *states[NUM_SAMPLERS];
};

/* SoundScene: what a back end's renderer hears from the listener's place: the sound sources
 * whose range holds the listener and the reverb zones around it, in order.
 *
 * update asks the world's spatial index for the sources whose bounds (their max distance)
 * meet the listener's point and for the reverb zones that do, then:
 * - keeps the sources that share a group with the listener's source mask and whose gain is
 *   above 1e-6, sorted by how deep the listener is inside their range, deepest first (the key
 *   is the distance to the source less its max distance, from the processor's fast square root
 *   estimate: keys closer than about 1e-3 of the distance may come in either order);
 * - applies the group limits of the Sound: walking the sorted sources, a source counts in every
 *   group of its mask, and is dropped when each of its groups already held its limit;
 * - keeps the zones that share a bit with the listener's reverb mask and weigh more than 0 at
 *   the listener, zones nested in others first (a zone goes before another that holds it
 *   wholly); zones that do not nest keep the order the sort leaves them in.
 *
 * The lists hold the world's nodes and are rebuilt by every update; they are good until the
 * next change of the world.
 *
 * Rules of use:
 * - Main thread, inside the renderer's renderWorld (under the sound lock), with the world's
 *   index up to date. Without an index, or with both masks 0, nothing is selected.
 * - One scene per renderer: it reuses its lists from call to call.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec3.h"

class Node;
class SoundReverb;
class SoundSource;

class SoundScene {
public:
    SoundScene();
    virtual ~SoundScene();
    SoundScene(const SoundScene &) = delete;
    SoundScene &operator=(const SoundScene &) = delete;

    void update(const vec3 &position, int source_mask, int reverb_mask);
    // Empties both lists, keeping room for 128 entries each.
    void clear();

    int getNumSources() const { return sources.size(); }
    SoundSource *getSource(int num) const { return sources[num]; }
    const Vector<SoundSource *> &getSources() const { return sources; }
    int getNumReverbs() const { return reverbs.size(); }
    SoundReverb *getReverb(int num) const { return reverbs[num]; }
    const Vector<SoundReverb *> &getReverbs() const { return reverbs; }

private:
    void select_sources(const vec3 &position, int source_mask);
    void sort_sources(const vec3 &position);
    void limit_sources();
    void select_reverbs(const vec3 &position, int reverb_mask);
    void sort_reverbs();

    Vector<float> distances;
    Vector<SoundSource *> sources;
    Vector<SoundReverb *> reverbs;
    // The world's answer, before it is filtered into the lists.
    Vector<Node *> nodes;
};

/* The shadow caster questions over a fake world: a mixin that adds to a FakeWorld (or a world
 * derived from it) what the caster gathering asks of objects, surfaces and decal pieces, kept
 * beside the fake records.
 *
 * Rules of use:
 * - Objects are the world's top-level nodes of the object types; a light's sphere finds those
 *   whose world box meets it, a world light's frustum those its planes meet.
 * - caster(node) holds the extra state of an object; its surface entries follow the node's
 *   surfaces, added on first use. Every shadow flag is on by default.
 */

#pragma once

#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/render/core/FakeScene.h"

#include <map>
#include <vector>

struct FakeCasterSurface {
    int flags = RenderSceneHost::SURFACE_CAST_SHADOW | RenderSceneHost::SURFACE_RECEIVE_SHADOW |
                RenderSceneHost::SURFACE_CAST_WORLD_SHADOW |
                RenderSceneHost::SURFACE_RECEIVE_WORLD_SHADOW;
    int light_mask = 1;
    int max_split = 4;
    int outside = 0;
};

struct FakeCaster {
    int caster = 1;
    int sector = 0;
    int shadow_marks = 0;
    std::vector<FakeCasterSurface> surfaces;
};

/* A world light that looks straight down from 500 units above the origin, its whole volume 300
 * units wide, with four square splits growing away from the origin: split 0 spans x -20..20,
 * y -10..30, split 1 x -45..45, y -15..75, split 2 x -75..85, y -20..140, split 3 x -130..130,
 * y -60..200.
 */
inline void setCasterSun(RenderLightSource &source) {
    struct Split {
        float x;
        float y;
        float half;
    };
    const Split splits[] = {
        {0.0f, 10.0f, 20.0f}, {0.0f, 30.0f, 45.0f}, {5.0f, 60.0f, 80.0f}, {0.0f, 70.0f, 130.0f}};
    auto view = [](float x, float y) {
        return lookAt(vec3(x, y, 500.0f), vec3(x, y, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    };
    source.projection = ortho(-150.0f, 150.0f, -150.0f, 150.0f, 1.0f, 1000.0f);
    source.modelview = view(0.0f, 0.0f);
    source.num_splits = 4;
    for (int i = 0; i < 4; i++) {
        const Split &s = splits[i];
        source.split_projections[i] = ortho(-s.half, s.half, -s.half, s.half, 1.0f, 1000.0f);
        source.split_modelviews[i] = view(s.x, s.y);
    }
}

template <class World>
class CasterWorld : public World {
public:
    FakeCaster &caster(const FakeNode &node) {
        FakeCaster &c = casters[&node];
        c.surfaces.resize(std::max(c.surfaces.size(), node.surfaces.size()));
        return c;
    }
    FakeCasterSurface &surface(const FakeNode &node, int s) { return caster(node).surfaces[s]; }

    void getIntersectionObjects(const BoundSphere &bs, Vector<Object *> &objects) override {
        collect(objects, [&](const FakeNode &n) { return bs.inside(n.worldBox()); });
    }
    void getShadowObjects(const BoundFrustum &bf, const vec3 &, float,
                          Vector<Object *> &objects) override {
        collect(objects, [&](const FakeNode &n) { return bf.insidePlanes(n.worldBox()); });
    }
    void addUpdateNodes(const Vector<Object *> &objects) override {
        for (Object *object : objects)
            updated.push_back(object);
    }
    void setShadow(Node *n) override { caster(FakeWorld::of(n)).shadow_marks++; }
    int hasWorldSector(const Node *n) const override { return find(n).sector; }
    int isShadowCaster(const Object *o) const override { return find(o).caster; }
    void getSurfacesInBox(const Object *o, const BoundBox &bb,
                          Vector<int> &surfaces) const override {
        surfaces.clear();
        const FakeNode &n = FakeWorld::of(o);
        for (int s = 0; s < int(n.surfaces.size()); s++) {
            if (n.surfaces[s].enabled && bb.inside(n.surfaces[s].box))
                surfaces.append(s);
        }
    }
    BoundSphere getSurfaceBoundSphere(const Object *o, int s) const override {
        return BoundSphere(FakeWorld::of(o).surfaces[s].box);
    }
    int getSurfaceShadowFlags(const Object *o, int s) const override {
        return surface_of(o, s).flags;
    }
    int getSurfaceLightMask(const Object *o, int s) const override {
        return surface_of(o, s).light_mask;
    }
    int getMaxShadowSplit(const Object *o, int s) const override {
        return surface_of(o, s).max_split;
    }
    int isLightSurfaceOutside(Object *o, Light *, int s) const override {
        return surface_of(o, s).outside;
    }
    int getDecalLightMask(const ObjectDecal *d) const override {
        auto it = decal_light_masks.find(d);
        return it != decal_light_masks.end() ? it->second : 1;
    }

    std::vector<Object *> updated;
    std::map<const ObjectDecal *, int> decal_light_masks;

private:
    template <class Test>
    void collect(Vector<Object *> &objects, Test test) const {
        objects.clear();
        for (FakeNode *n : this->top) {
            if (n->type >= Node::OBJECT_DUMMY && n->type <= Node::OBJECT_SKY && test(*n))
                objects.append(reinterpret_cast<Object *>(n));
        }
    }
    const FakeCaster &find(const void *p) const {
        static const FakeCaster plain;
        auto it = casters.find(&FakeWorld::of(p));
        return it != casters.end() ? it->second : plain;
    }
    const FakeCasterSurface &surface_of(const void *p, int s) const {
        static const FakeCasterSurface plain;
        const FakeCaster &c = find(p);
        return s < int(c.surfaces.size()) ? c.surfaces[s] : plain;
    }

    std::map<const FakeNode *, FakeCaster> casters;
};

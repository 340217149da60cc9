// What the shadow maps ask of the engine's objects and lights through the scene host: the
// object's shadow and light draws, each limited to the light's reach when given one, and an
// omni light's face mask.

#include "engine/EngineRenderSceneHost.h"
#include "objects/ObjectDummy.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "world/LightOmni.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Notes each draw it is asked for: its kind, its pass and the radius of its limit, if any.
class NotedDraws : public ObjectDummy {
public:
    using Object::render;
    using Object::renderShadow;

    RenderSurface *render(int pass, const BoundSphere &bs, RenderSurface *surface) override {
        return note("render", pass, bs.getRadius(), surface);
    }
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override {
        return note("shadow", pass, -1.0f, surface);
    }
    RenderSurface *renderShadow(int pass, const BoundSphere &bs, RenderSurface *surface) override {
        return note("shadow", pass, bs.getRadius(), surface);
    }

    std::vector<std::string> draws;

private:
    RenderSurface *note(const char *kind, int pass, float radius, RenderSurface *surface) {
        char line[64];
        if (radius < 0.0f)
            std::snprintf(line, sizeof(line), "%s %d", kind, pass);
        else
            std::snprintf(line, sizeof(line), "%s %d within %.1f", kind, pass, radius);
        draws.push_back(line);
        return surface->next;
    }
};

} // namespace

TEST(EngineShadowDraws, ObjectsDrawWithinTheLightsReach) {
    EngineRenderSceneHost host;
    NotedDraws object;
    LightOmni omni(vec4(1.0f), vec3(3.0f));
    RenderSurface first;
    RenderSurface second;
    first.next = &second;
    Object *o = &object;
    EXPECT_EQ(host.renderShadowSurface(o, Material::PASS_SHADOW, &first), &second);
    EXPECT_EQ(host.renderShadowSurface(o, Material::PASS_SHADOW, &omni, &first), &second);
    EXPECT_EQ(host.renderSurface(o, Material::PASS_TRANSLUCENT, &omni, &first), &second);
    const std::string shadow = std::to_string(Material::PASS_SHADOW);
    const std::string translucent = std::to_string(Material::PASS_TRANSLUCENT);
    EXPECT_EQ(object.draws,
              (std::vector<std::string>{"shadow " + shadow, "shadow " + shadow + " within 3.0",
                                        "render " + translucent + " within 3.0"}));
}

TEST(EngineShadowDraws, OmniLightsTellTheirFaceMask) {
    EngineRenderSceneHost host;
    LightOmni omni(vec4(1.0f), vec3(2.0f));
    RenderLightSource source;
    host.getLightSource(&omni, source);
    EXPECT_EQ(source.shadow_mask, 0x3f);
    omni.setShadowMask(0x2b);
    host.getLightSource(&omni, source);
    EXPECT_EQ(source.shadow_mask, 0x2b);
}

// The visibility pass over the engine's world: the world's answer, the sector walk and the
// lights of both, each light collected once; the lights' per-frame textures given back; the
// portal paths that a reflection view keeps aside.

#include "engine/EngineRenderSceneHost.h"
#include "engine/World.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRender.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "world/LightOmni.h"
#include "world/NodeDummy.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The null render and the engine's scene host, installed for a test and removed after it.
struct NullRenderScope {
    NullRenderScope() {
        engine_globals.render_manager = &manager;
        render.reset(manager.createRender());
        engine_globals.render = render.get();
        RenderSceneHost::set(&host);
    }
    ~NullRenderScope() {
        RenderSceneHost::set(nullptr);
        engine_globals.render = nullptr;
        render.reset();
        engine_globals = saved;
    }
    NullRenderScope(const NullRenderScope &) = delete;
    NullRenderScope &operator=(const NullRenderScope &) = delete;

    EngineGlobals saved = engine_globals;
    NULLRenderManager manager;
    std::unique_ptr<Render> render;
    EngineRenderSceneHost host;
};

TEST(EngineRenderSceneHost, LightsOfTheWorldAndOfItsSectorsAreCollectedOnce) {
    NullRenderScope scope;
    RenderRenderer *renderer = scope.render->getRenderer();
    renderer->setProjection(perspective(90.0f, 1.0f, 0.1f, 100.0f));
    renderer->setModelview(lookAt(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    {
        World world;
        engine_globals.world = &world;
        LightOmni ahead(vec4(1.0f), vec3(2.0f));
        ahead.setWorldTransform(translate(3.0f, 10.0f, 0.0f));
        LightOmni member(vec4(1.0f), vec3(2.0f));
        member.setWorldTransform(translate(-3.0f, 10.0f, 0.0f));
        LightOmni black(vec4(0.0f), vec3(2.0f));
        black.setWorldTransform(translate(0.0f, 10.0f, 0.0f));
        WorldSector room(vec3(40.0f));
        room.addNode(&member);
        WorldSpatial::get()->update();

        RenderScene scene;
        BoundFrustum frustum = renderer->getFrustum();
        scene.intersection(frustum, &renderer->getOccluder(), Vector<Node *>());

        ASSERT_EQ(scene.lights.size(), 2);
        EXPECT_NE(scene.lights.find(&ahead), scene.lights.end());
        EXPECT_NE(scene.lights.find(&member), scene.lights.end());
        EXPECT_EQ(scene.forwardLights.size() + scene.deferredLights.size(), 2);
        ASSERT_EQ(scene.sectors.size(), 1);
        EXPECT_EQ(scene.sectors[0], &room);
        EXPECT_GT(member.getCameraDistance(), 0.0f);
        room.removeNode(&member);
        engine_globals.world = nullptr;
    }
}

// The frame gives a light's per-frame textures back to the pools and the light forgets them.
TEST(EngineRenderSceneHost, LightTexturesGoBackToThePools) {
    NullRenderScope scope;
    Render *render = scope.render.get();
    LightOmni light(vec4(1.0f), vec3(2.0f));
    Texture *color = render->getTextureShadowColorOmni(64);
    Texture *depth = render->getTextureShadowDepthOmni(64);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    light.setTranslucentTexture(color);
    light.setShadowTexture(depth);
    int taken = render->getNumTakenTextures();
    RenderScene scene;
    scene.lights.append(&light);
    render->getRenderer()->releaseLightTextures(&scene);
    EXPECT_EQ(light.getTranslucentTexture(), nullptr);
    EXPECT_EQ(light.getShadowTexture(), nullptr);
    EXPECT_EQ(render->getNumTakenTextures(), taken - 2);
}

} // namespace

// A reflection view walks the sectors again: the host keeps the portal path of the main view
// aside and puts it back, and names a node's parent.
TEST(EngineRenderSceneHost, PortalPathsAreKeptAsideAndPutBack) {
    NullRenderScope scope;
    WorldSector room(vec3(10.0f));
    WorldPortal door(2.0f, 2.0f);
    WorldPortal window(1.0f, 1.0f);
    room.addPortalPath(&door);
    scope.host.saveSectorPortals(&room);
    room.clearPortalPath();
    room.addPortalPath(&window);
    scope.host.restoreSectorPortals(&room);
    ASSERT_EQ(room.getNumPortalPath(), 1);
    EXPECT_EQ(room.getPortalPath(0), &door);
    NodeDummy parent;
    NodeDummy child;
    parent.addChild(&child);
    EXPECT_EQ(scope.host.getParent(&child), &parent);
    EXPECT_EQ(scope.host.getParent(&parent), nullptr);
    parent.removeChild(&child);
}

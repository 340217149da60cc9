// The visibility pass over the engine's world: the world's answer, the sector walk and the
// lights of both, each light collected once; the lights' per-frame textures given back; the
// portal paths that a reflection view keeps aside; what the shadow caster gathering reads.

#include "engine/EngineRenderSceneHost.h"
#include "engine/World.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectVolumeBox.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRender.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "tests/engine/NullRenderScope.h"
#include "world/LightOmni.h"
#include "world/LightProj.h"
#include "world/LightSpot.h"
#include "world/LightWorld.h"
#include "world/NodeDummy.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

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

// What the light passes read of each kind of light: its extent, its projection and its terms
// faded at its camera distance.
TEST(EngineRenderSceneHost, LightSourcesByKind) {
    NullRenderScope scope;
    LightSpot spot(vec4(1.0f, 0.5f, 0.25f, 1.0f), 3.0f);
    LightOmni omni(vec4(1.0f), vec3(2.0f, 3.0f, 4.0f));
    LightProj proj(vec4(1.0f), 5.0f, 60.0f);
    LightWorld sun(vec4(1.0f));
    sun.setNumShadowSplits(3);
    sun.setShadowRange(70.0f);
    struct Case {
        Light *light;
        vec3 radius;
        const mat4 *projection;
        int splits;
        float range;
    };
    const Case cases[] = {
        {&spot, vec3(3.0f), nullptr, 0, 0.0f},
        {&omni, vec3(2.0f, 3.0f, 4.0f), nullptr, 0, 0.0f},
        {&proj, vec3(5.0f), &proj.getProjection(), 0, 0.0f},
        {&sun, vec3(1.0f), &sun.getProjection(), 3, 70.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.light->getType());
        Light *light = c.light;
        light->setMultiplier(2.0f);
        light->setVisibleDistance(10.0f);
        light->setFadeDistance(4.0f);
        light->setDiffuseScale(0.8f);
        light->setCameraDistance(12.0f);
        RenderLightSource source;
        scope.host.getLightSource(light, source);
        EXPECT_EQ(source.color, light->getColor() * 2.0f);
        EXPECT_EQ(source.radius, c.radius);
        EXPECT_EQ(source.camera_distance, 12.0f);
        // Halfway through the fade beyond the visible distance.
        EXPECT_FLOAT_EQ(source.faded_diffuse_scale, 0.4f);
        EXPECT_EQ(source.diffuse_scale, 0.8f);
        if (c.projection != nullptr) {
            EXPECT_EQ(source.projection, *c.projection);
        }
        EXPECT_EQ(source.num_splits, c.splits);
        EXPECT_EQ(source.shadow_range, c.range);
        EXPECT_EQ(scope.host.getLightSector(light), nullptr);
    }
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

// The shadow caster questions: the world's objects by sphere and frustum, queued for the update
// only while a world is loaded (this one is not); which object types cast at all; a surface's
// shadow flags, masks and split limit as the object keeps them.
TEST(EngineRenderSceneHost, ShadowCasterAnswers) {
    NullRenderScope scope;
    World world;
    engine_globals.world = &world;
    ObjectMeshDynamic caster;
    caster.addTriangles(1);
    for (int i = 0; i < 3; i++)
        caster.addVertex(vec3(float(i), float(i == 2), 0.0f));
    caster.updateBounds();
    caster.setWorldTransform(translate(0.0f, 10.0f, 0.0f));
    ObjectVolumeBox volume(vec3(2.0f));
    volume.setWorldTransform(translate(0.0f, 10.0f, 3.0f));
    WorldSpatial::get()->update();
    RenderSceneHost &host = scope.host;

    Vector<Object *> objects;
    host.getIntersectionObjects(BoundSphere(vec3(0.0f, 10.0f, 0.0f), 5.0f), objects);
    EXPECT_EQ(objects.size(), 2);
    host.getIntersectionObjects(BoundSphere(vec3(0.0f, -10.0f, 0.0f), 5.0f), objects);
    EXPECT_EQ(objects.size(), 0);
    BoundFrustum ahead(perspective(90.0f, 1.0f, 0.1f, 100.0f),
                       lookAt(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    host.getShadowObjects(ahead, vec3(0.0f), 1000.0f, objects);
    ASSERT_EQ(objects.size(), 2);
    host.addUpdateNodes(objects);
    EXPECT_EQ(world.getNumUpdateNodes(), 0);

    EXPECT_EQ(host.isShadowCaster(&caster), 1);
    EXPECT_EQ(host.isShadowCaster(&volume), 0);
    EXPECT_EQ(host.hasWorldSector(&caster), 0);
    // The shadow mark counts for the frame the nodes were last updated in.
    caster.update(0.0f);
    volume.update(0.0f);
    host.setShadow(&caster);
    EXPECT_EQ(caster.isShadow(), 1);
    EXPECT_EQ(volume.isShadow(), 0);

    caster.setCastShadow(0, 0);
    caster.setReceiveWorldShadow(0, 0);
    caster.setLightMask(6, 0);
    caster.setMaxShadowSplit(2, 0);
    EXPECT_EQ(host.getSurfaceShadowFlags(&caster, 0),
              RenderSceneHost::SURFACE_RECEIVE_SHADOW | RenderSceneHost::SURFACE_CAST_WORLD_SHADOW);
    EXPECT_EQ(host.getSurfaceLightMask(&caster, 0), 6);
    EXPECT_EQ(host.getMaxShadowSplit(&caster, 0), 2);

    Vector<int> surfaces;
    host.getSurfacesInBox(&caster, BoundBox(vec3(0.5f, 0.0f, -1.0f), vec3(1.5f, 1.0f, 1.0f)),
                          surfaces);
    EXPECT_EQ(surfaces.size(), 1);
    host.getSurfacesInBox(&caster, BoundBox(vec3(5.0f), vec3(6.0f)), surfaces);
    EXPECT_EQ(surfaces.size(), 0);

    ObjectDecalPiece piece;
    piece.setLightMask(12);
    EXPECT_EQ(host.getDecalLightMask(&piece), 12);
    engine_globals.world = nullptr;
}

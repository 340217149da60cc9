// The light probes of the engine's world through the scene host: the world's probe queries, and
// the environment the light passes blend for a particle system from the probes around it.

#include "engine/World.h"
#include "math/Transform.h"
#include "objects/ObjectParticles.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/RenderLights.h"
#include "tests/engine/NullRenderScope.h"
#include "world/LightProb.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <cmath>

/* A large probe centred on the particles lights them fully; a smaller one whose centre lies at
 * half its squared radius weighs a quarter and blends over it by that much. A probe far away is
 * not found, and a surface without a material is lit by none.
 */
TEST(EngineLightProbs, ParticlesBlendTheProbesAroundTheirPosition) {
    NullRenderScope scope;
    World world;
    engine_globals.world = &world;
    const vec3 position(2.0f, 3.0f, 1.0f);
    LightProb large(vec4(1.0f), vec3(5.0f));
    large.setWorldTransform(translate(position));
    LightProb small(vec4(1.0f), vec3(1.0f));
    small.setWorldTransform(translate(position + vec3(0.0f, std::sqrt(0.5f), 0.0f)));
    LightProb far(vec4(1.0f), vec3(1.0f));
    far.setWorldTransform(translate(40.0f, 0.0f, 0.0f));
    vec4 coefficients[3][9] = {};
    coefficients[0][0] = vec4(1.0f, 0.0f, 0.0f, 0.0f);
    coefficients[1][0] = vec4(0.0f, 0.0f, 4.0f, 0.0f);
    coefficients[2][0] = vec4(0.0f, 9.0f, 0.0f, 0.0f);
    large.setCoefficients(coefficients[0]);
    small.setCoefficients(coefficients[1]);
    far.setCoefficients(coefficients[2]);
    ObjectParticles particles;
    particles.setWorldTransform(translate(position));
    WorldSpatial::get()->update();

    Vector<Node *> found;
    scope.host.getIntersectionLightProbs(BoundSphere(position, 0.1f), found);
    EXPECT_EQ(found.size(), 2);
    EXPECT_EQ(found.find(&far), found.end());

    Material material;
    RenderSurface surface;
    surface.set(&particles, 0);
    RenderLights *lights = scope.render->getLights();
    EXPECT_EQ(lights->set_light_prob_surface(&surface), 0);
    surface.material = &material;
    ASSERT_EQ(lights->set_light_prob_surface(&surface), 1);
    const vec4 &e = lights->getLightParameters().environment[0];
    EXPECT_NEAR(e.x, 0.75f, 1e-5f);
    EXPECT_NEAR(e.y, 0.0f, 1e-5f);
    EXPECT_NEAR(e.z, 1.0f, 1e-5f);
}

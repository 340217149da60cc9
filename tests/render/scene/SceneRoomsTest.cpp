// The render core's lists over a real world: the scenario tests' interior (tests/data/lights/
// rooms.world) loaded by the engine in this process, seen from the hall towards the vault. The world, its sectors and portals, its lights and objects answer the
// visibility pass and the shadow caster gathering through the engine's scene host, so a fault
// between the world and the renderer shows here where the render core's own tests, over worlds
// that answer every query by brute force, cannot see it.

#include "objects/Object.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "tests/render/scene/SceneEngine.h"
#include "world/Light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const vec3 ROOMS_EYE(0.0f, -4.0f, 2.0f);
const vec3 ROOMS_TARGET(0.0f, 10.0f, 2.0f);

// The nodes' names, sorted.
template <class Type>
std::vector<std::string> roomsNames(const Vector<Type *> &nodes) {
    std::vector<std::string> names;
    for (Type *node : nodes)
        names.push_back(node->getName());
    std::sort(names.begin(), names.end());
    return names;
}

// The light passes of the render object, with the caster gathering's results in view.
class RoomsLights : public RenderLights {
public:
    explicit RoomsLights(Render *render) : RenderLights(render) {
        init();
        viewport_mask = -1;
    }
    // The objects of the gathered casters (one name per caster record), sorted.
    std::vector<std::string> casters() const {
        std::vector<std::string> names;
        for (const RenderSurface &record : caster_records)
            names.push_back(record.object->getName());
        std::sort(names.begin(), names.end());
        return names;
    }
};

class SceneRooms : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loaded());
        // Frames of the camera's view load the meshes it sees.
        scene.look(ROOMS_EYE, ROOMS_TARGET, 60.0f);
        scene.frames(2);
        renderer = engine_globals.render->getRenderer();
        renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 200.0f));
        renderer->setModelview(lookAt(ROOMS_EYE, ROOMS_TARGET, vec3(0.0f, 0.0f, 1.0f)));
    }

    Light *light(const char *name) const {
        for (int id = 101; id <= 107; id++) {
            Node *node = Node::getNode(id);
            if (node != nullptr && std::string(node->getName()) == name)
                return dynamic_cast<Light *>(node);
        }
        ADD_FAILURE() << "no light " << name;
        return nullptr;
    }

    SceneEngine scene{"lights/rooms", 64, 48};
    RenderRenderer *renderer = nullptr;
};

/* The lights of the view: those of the hall and the vault lamp seen through the door; not the
 * side room's behind a door out of view, nor a black lamp, nor one farther than its visible
 * distance, nor the sun outside the closed rooms (which is still the view's world light). The
 * deferred lamp alone goes to the deferred lights.
 */
TEST_F(SceneRooms, TheViewsLightsComeThroughItsPortals) {
    RenderScene visible;
    BoundFrustum frustum = renderer->getFrustum();
    visible.intersection(frustum, &renderer->getOccluder(), Vector<Node *>());
    EXPECT_EQ(roomsNames(visible.lights),
              (std::vector<std::string>{"deferred lamp", "hall lamp", "vault lamp"}));
    EXPECT_EQ(roomsNames(visible.deferredLights), std::vector<std::string>{"deferred lamp"});
    EXPECT_EQ(roomsNames(visible.forwardLights),
              (std::vector<std::string>{"hall lamp", "vault lamp"}));
    ASSERT_NE(visible.worldLight, nullptr);
    EXPECT_EQ(std::string(visible.worldLight->getName()), "sun");
}

/* An omni light's casters are the surfaces its sphere reaches that cast shadows: the hall box,
 * not the box whose surface casts none, nor the one beyond the lamp's reach. The vault lamp
 * reaches the vault's box alone. The sun's casters are the objects outside sectors: the yard's
 * box, none of the rooms'.
 */
TEST_F(SceneRooms, ShadowCastersAreTheSurfacesTheLightReaches) {
    RoomsLights lights(engine_globals.render);
    const Vector<Node *> excluded;
    struct Case {
        const char *light;
        std::vector<std::string> casters;
    };
    const Case cases[] = {
        {"hall lamp", {"hall box"}},
        {"vault lamp", {"vault box"}},
        {"sun", {"yard box"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.light);
        Light *node = light(c.light);
        ASSERT_NE(node, nullptr);
        if (std::string(c.light) == "sun") {
            ASSERT_EQ(lights.set_light_world(node), 1);
            lights.intersection_shadow_world(node, excluded);
        } else {
            ASSERT_EQ(lights.set_light_omni(node), 1);
            lights.intersection_shadow_omni(node, excluded);
        }
        EXPECT_EQ(lights.casters(), c.casters);
    }
    // An excluded node (a reflection's own object) casts nothing.
    Light *hall = light("hall lamp");
    ASSERT_EQ(lights.set_light_omni(hall), 1);
    Vector<Node *> hall_box;
    hall_box.append(Node::getNode(201));
    lights.intersection_shadow_omni(hall, hall_box);
    EXPECT_EQ(lights.casters(), std::vector<std::string>{});
}

} // namespace

// The renderer's surface records and the run contract of the object render hooks.

#include "tests/objects/ObjectFixture.h"

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "objects/RenderSurface.h"
#include "render/resources/MeshDynamic.h"
#include "tests/render/core/NULLBackEnd.h"
#include "world/LightOmni.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

// Draws runs: a record and the records after it with the same type, resource, material and
// surface; every call is logged as "pass:first surface x count", and the sphere forms log the
// sphere they were given.
class RunObject : public SurfaceObject {
public:
    explicit RunObject(int resource) : resource(resource) {}

    // Both surfaces of one object report the same resource, so two objects built with equal
    // numbers can share a run while differing numbers break it.
    int getSurfaceResource(int) const override { return resource; }
    int hasRenderPrepare() const override { return 1; }

    RenderSurface *render(int pass, RenderSurface *surface) override {
        return draw("render", pass, surface);
    }
    // Hides nothing from the log: the sphere is stored first, then the base form decides which
    // record comes back. The list therefore grows by one for each call made on this object.
    RenderSurface *render(int pass, const BoundSphere &bs, RenderSurface *surface) override {
        spheres.push_back(bs);
        return Object::render(pass, bs, surface);
    }
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override {
        return draw("shadow", pass, surface);
    }

    int resource;
    std::vector<BoundSphere> spheres;

private:
    // Walks the next links from first, which must not be null, and logs the run under the surface
    // of its first record. The object itself isn't compared, so neighbouring records of different
    // objects merge when the four compared fields agree.
    RenderSurface *draw(const char *hook, int pass, RenderSurface *first) {
        RenderSurface *next = first->next;
        int count = 1;
        // The null test has to come first, since a run may reach the end of the list.
        while (next != nullptr && next->type == first->type && next->resource == first->resource &&
               next->material == first->material && next->surface == first->surface) {
            next = next->next;
            count++;
        }
        objectEvents().push_back(std::string(hook) + " " + std::to_string(pass) + ":" +
                                 std::to_string(first->surface) + "x" + std::to_string(count));
        return next;
    }
};

// The renderer's loop over a list: each hook returns the record to go on with.
template <class Hook>
void object_render_list(std::vector<RenderSurface> &records, Hook hook) {
    // The links are rebuilt on each call and point into the vector's own storage, so the vector
    // must not be resized while they are in use. They stay set after the call returns.
    for (size_t i = 0; i < records.size(); i++) {
        records[i].previous = i > 0 ? &records[i - 1] : nullptr;
        records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
    }
    RenderSurface *record = records.empty() ? nullptr : &records[0];
    // The loop ends only when a hook returns null; a hook that handed back its own record would
    // never let it finish.
    while (record != nullptr)
        record = hook(record);
}

} // namespace

using ObjectRenderTest = ObjectTest;

TEST_F(ObjectRenderTest, RecordsFromObjects) {
    RenderSurface blank;
    EXPECT_EQ(blank.type, -1);
    EXPECT_EQ(blank.pass, 255);
    EXPECT_EQ(blank.surface, -1);
    EXPECT_EQ(blank.fading + blank.prepare + blank.shadows, 0);
    EXPECT_EQ(blank.object, nullptr);
    EXPECT_EQ(blank.material, nullptr);
    EXPECT_EQ(blank.next, nullptr);

    RunObject object(7);
    object.setMaterial("brick", 0);
    object.setMaterial("metal", 1);
    // Giving the material of surface 1 a state of its own is what separates it from surface 0,
    // whose child carries no settings.
    object.getMaterialInherit(1)->setState(0, 3);
    object.setRenderDistance(42.0f);
    object.setWorldTransform(translate(1.0f, 2.0f, 3.0f));

    RenderSurface record;
    record.set(&object, 0);
    EXPECT_EQ(record.type, Node::OBJECT_MESH);
    // Filling the record leaves the pass at its blank value.
    EXPECT_EQ(record.pass, 255);
    EXPECT_EQ(record.surface, 0);
    EXPECT_EQ(record.prepare, 1);
    EXPECT_EQ(record.shadows, 0);
    EXPECT_EQ(record.object, &object);
    // The search for settings climbs more than one level: the private child's parent is "brick",
    // yet the record ends up with "stone".
    EXPECT_EQ(record.material, world["stone"]) << "a child without settings draws as its parent";
    EXPECT_EQ(record.distance, 42.0f);
    EXPECT_EQ(record.resource, 7);
    // The record holds the address of the object's transform, not a copy, so it must not be read
    // after the object is gone.
    EXPECT_EQ(record.transform, &object.getWorldTransform());
    EXPECT_EQ(record.isMaterialInherited(), 0);

    record.set(&object, 1);
    EXPECT_EQ(record.material, object.getMaterial(1)) << "a private child with its own state";
    EXPECT_EQ(record.isMaterialInherited(), 1);
    // Surface 2 was given no material, and the record reports that as null.
    EXPECT_EQ(record.set(&object, 2).material, nullptr);

    // Filling the record again puts the resolved parent material back, so the next call has
    // something to replace with the private child.
    record.set(&object, 0);
    record.setMaterialInherit();
    EXPECT_EQ(record.material, object.getMaterial(0));
    EXPECT_EQ(record.material->getParent(), world["brick"]);
}

// The fading byte is copied only when the object uses distances and fades.
TEST_F(ObjectRenderTest, RecordsCopyFadingOnlyWithFades) {
    RunObject object(1);
    object.setWorldTransform(mat4_identity);
    object.setMaxVisibleDistance(10.0f, 0);
    // The camera stands 13 from the object's origin, past the visible distance of 10. With a fade
    // distance of 5 added below, the limit becomes 10 + 5 = 15 and the same camera falls inside
    // the fade.
    object.update_surfaces_visibility(ObjectCamera{vec3(13.0f, 0.0f, 0.0f), 1.0f, 1});
    EXPECT_EQ(RenderSurface().set(&object, 0).fading, 0);
    object.setMaxFadeDistance(5.0f, 0);
    object.update_surfaces_visibility(ObjectCamera{vec3(13.0f, 0.0f, 0.0f), 1.0f, 1});
    // Checks the object's own fading first, so that the record's byte is compared with a fade
    // known to be in progress.
    ASSERT_EQ(object.isFading(0), 1);
    EXPECT_EQ(RenderSurface().set(&object, 0).fading, 1);
}

// The base hooks draw nothing and hand back the next record; a type that draws runs returns the
// first record of another resource or surface, and the light forms pass the light's sphere.
TEST_F(ObjectRenderTest, HooksReturnTheNextRun) {
    RunObject a(1), b(1), c(2);
    SurfaceObject plain;
    std::vector<RenderSurface> records(6);
    records[0].set(&a, 0);
    records[1].set(&b, 0);
    records[2].set(&b, 1);
    records[3].set(&plain, 0);
    records[4].set(&c, 1);
    records[5].set(&a, 1);
    object_render_list(records, [](RenderSurface *r) {
        return r->object->render(Material::PASS_DEFERRED, r);
    });
    // Six records give four events: a and b merge on surface 0, b's surface 1 stands alone, plain
    // logs nothing, and c and a on surface 1 are split by resources 2 and 1.
    EXPECT_EQ(objectEvents(), (std::vector<std::string>{"render 1:0x2", "render 1:1x1",
                                                        "render 1:1x1", "render 1:1x1"}));

    // The log is shared by all objects here, so the four earlier events would otherwise be counted
    // again.
    objectEvents().clear();
    LightOmni light(vec4(1.0f), vec3(4.0f));
    light.setWorldTransform(translate(5.0f, 0.0f, 0.0f));
    object_render_list(records, [&light](RenderSurface *r) {
        return r->object->renderShadow(Material::PASS_SHADOW, &light, r);
    });
    EXPECT_EQ(objectEvents().size(), 4u);
    EXPECT_EQ(objectEvents().front(), "shadow 12:0x2");
    object_render_list(records, [&light](RenderSurface *r) {
        // The call goes through the record's base pointer; on a RunObject directly, its own render
        // overloads would hide the light form.
        return r->object->render(Material::PASS_LIGHT_OMNI, &light, r);
    });
    // Object a owns the first and last records, and each one starts a call.
    ASSERT_EQ(a.spheres.size(), 2u);
    EXPECT_EQ(a.spheres[0].getCenter(), light.getWorldBoundSphere().getCenter());
    EXPECT_EQ(a.spheres[0].getRadius(), light.getWorldBoundSphere().getRadius());

    // Uses the links left by the last list walk, so the final record also covers a null next.
    for (RenderSurface &r : records) {
        RenderSurface *next = r.next;
        EXPECT_EQ(plain.renderPrepare(&r), next);
        EXPECT_EQ(plain.renderVelocity(Material::PASS_VELOCITY, &r), next);
        EXPECT_EQ(plain.render(Material::PASS_AMBIENT, BoundSphere(vec3(0.0f), 1.0f), &r),
                  next);
    }
}

// The null render with the objects' world of materials.
class ObjectBoundBoxTest : public NULLBackEndFixture {
protected:
    ObjectTestWorld world;
};

// The query box is the object's bound box in view space: brought back by the inverse of modelview
// * world, every vertex is a corner, and the triangles cover each face of the box once.
TEST_F(ObjectBoundBoxTest, BoundBoxDrawnInViewSpace) {
    SurfaceObject object;
    // Called before makeNullRender, and expected simply to return.
    object.renderBoundBox();

    NULLRender &render = makeNullRender();
    const mat4 modelview = lookAt(vec3(4.0f, -6.0f, 3.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    render.getRenderer()->setModelview(modelview);
    const mat4 world_transform =
        translate(2.0f, 1.0f, -3.0f) * rotate(vec3(1.0f, 2.0f, 3.0f), 40.0f);
    object.setWorldTransform(world_transform);
    // Taken after the early call, so the differences below belong to the two draws alone: 2 x 12
    // triangles and 2 dips. The mesh still holds one box, 8 vertices and 36 indices, so the second
    // draw doesn't append to the first.
    const int triangles = render.getNumTriangles(), dips = render.getNumDips();
    object.renderBoundBox();
    object.renderBoundBox();

    MeshDynamic *mesh = render.getDynamicMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNumVertex(), 8);
    ASSERT_EQ(mesh->getNumIndices(), 36);
    EXPECT_EQ(render.getNumTriangles(), triangles + 24);
    EXPECT_EQ(render.getNumDips(), dips + 2);

    mat4 back;
    inverse(back, modelview * world_transform);
    const BoundBox &box = object.getBoundBox();
    // This cast holds only while a vertex is exactly four floats; any further attribute would
    // shift every vertex after the first.
    const auto *vertices = reinterpret_cast<const vec4 *>(mesh->getVertex());
    std::vector<vec3> local(8);
    std::set<int> corners;
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(vertices[i].w, 1.0f);
        mul(local[i], back, vec3(vertices[i].x, vertices[i].y, vertices[i].z));
        // One bit per axis, set when the vertex lies at the maximum: max x, min y, max z gives 1 +
        // 4 = 5. Eight distinct values from eight vertices mean that no corner is repeated or left
        // out.
        int corner = 0;
        for (int axis = 0; axis < 3; axis++) {
            bool at_min = std::fabs(local[i][axis] - box.getMin()[axis]) < 1e-4f;
            bool at_max = std::fabs(local[i][axis] - box.getMax()[axis]) < 1e-4f;
            EXPECT_TRUE(at_min || at_max) << "vertex " << i << " axis " << axis;
            corner |= int(at_max) << axis;
        }
        corners.insert(corner);
    }
    EXPECT_EQ(corners.size(), 8u);

    // Per face (axis, side), the area of the triangles lying in it.
    std::map<std::pair<int, int>, float> face_area;
    const unsigned short *indices = mesh->getIndices();
    for (int t = 0; t < 12; t++) {
        const vec3 &a = local[indices[3 * t]], &b = local[indices[3 * t + 1]],
                   &c = local[indices[3 * t + 2]];
        // Counts the box planes that contain the whole triangle. Zero would mean it cuts through
        // the box, and more than one that it has collapsed onto an edge.
        int faces = 0;
        for (int axis = 0; axis < 3; axis++) {
            for (int side = 0; side < 2; side++) {
                float plane = side ? box.getMax()[axis] : box.getMin()[axis];
                if (std::fabs(a[axis] - plane) < 1e-4f && std::fabs(b[axis] - plane) < 1e-4f &&
                    std::fabs(c[axis] - plane) < 1e-4f) {
                    face_area[{axis, side}] += 0.5f * length(cross(b - a, c - a));
                    faces++;
                }
            }
        }
        EXPECT_EQ(faces, 1) << "triangle " << t;
    }
    ASSERT_EQ(face_area.size(), 6u);
    vec3 size = box.getMax() - box.getMin();
    for (const auto &[face, area] : face_area) {
        // The two axes that span the face: for axis 1, u = 2 and v = 0, so the area is z times x.
        // A face covered twice would sum to double that.
        int u = (face.first + 1) % 3, v = (face.first + 2) % 3;
        EXPECT_NEAR(area, size[u] * size[v], 1e-3f) << "face " << face.first << "," << face.second;
    }
}

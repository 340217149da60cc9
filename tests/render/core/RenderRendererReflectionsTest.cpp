// Dynamic reflections and procedural textures: the texture sizes, which surfaces get a view of
// their own and how many, the cube face schedule, the matrices the shaders read (against glm),
// the post ping-pong and what goes back to the pools.

#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/render/core/FakeScene.h"
#include "tests/render/core/MirrorMaterials.h"
#include "tests/render/core/RenderFrameDoubles.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pools that make named reflection and procedural textures and targets.
class ReflectionRender : public FrameRender {
public:
    using FrameRender::FrameRender;

    // Tests set the quality through textures_quality. The size test expects a 1024 mirror at the
    // camera to stay 1024 at quality 2, drop to 512 at 1 and to 256 at 0.
    int getTextures() const override { return textures_quality; }
    Texture *createTextureReflection2D(int size) override { return made("r2d", size, size); }
    Texture *createTextureReflectionCube(int size) override { return made("rcube", size, size); }
    TextureRender *createTextureRenderReflection2D(int size) override {
        return target("r2d_target", size, size);
    }
    TextureRender *createTextureRenderReflectionCube(int size) override {
        return target("rcube_target", size, size);
    }
    Texture *createTextureProcedural(int w, int h, int) override { return made("proc", w, h); }
    TextureRender *createTextureRenderProcedural(int w, int h) override {
        return target("proc_target", w, h);
    }

    // Every texture made so far and every later one.
    void setFlipped(int value) {
        // The value is kept as well as applied, because made() stamps it on textures created
        // later; without the loop, textures already waiting in a pool would keep the old
        // orientation.
        flipped = value;
        for (FakeTexture *texture : textures)
            texture->flipped = value;
    }

    // Starts at 2, the quality at which the size test expects no reduction, so the other tests get
    // sizes untouched by it.
    int textures_quality = 2;
    // Counts textures that made() really handed out. Render targets go through target() and are
    // not counted, and neither are requests refused while exhausted is set.
    int created = 0;
    // The back end makes no more textures.
    int exhausted = 0;

private:
    // The common path of the three texture factories. The kind becomes the front of the name seen
    // in the trace, so the first planar texture reads r2d0 and the second r2d1. When exhausted is
    // set it returns null before touching the counter or the list; targets are still made.
    Texture *made(const char *kind, int w, int h) {
        if (exhausted)
            return nullptr;
        created++;
        auto *ret = static_cast<FakeTexture *>(texture(kind, w, h));
        ret->flipped = flipped;
        // Plain pointers, never deleted here; the list exists so that setFlipped can reach
        // textures made earlier.
        textures.push_back(ret);
        return ret;
    }

    int flipped = 0;
    std::vector<FakeTexture *> textures;
};

// The driver with the scene passes of its reflection views recorded.
class ReflectionProbe : public RenderRenderer {
public:
    ReflectionProbe(Render *render, RenderState *probe_state, RenderPost *probe_post, Trace *trace)
        : RenderRenderer(render), trace(trace) {
        // The state and the post are members of the base class, so they are assigned in the body
        // rather than in the initialiser list. The probe only borrows them, and both have to
        // outlive it.
        state = probe_state;
        post = probe_post;
    }

    using RenderRenderer::releaseReflections;
    using RenderRenderer::render_procedurals;
    using RenderRenderer::render_reflections_2d;
    using RenderRenderer::renderReflections;

    // What the driver had set up at the moment it asked for a scene pass. The matrices are held by
    // value because the driver goes on to change them for the next face or mirror.
    struct View {
        mat4 projection;
        mat4 reference;
        mat4 modelview;
        int viewport_mask;
        int shadows;
        int front_face;
        int reflection_flag;
        int excluded;
    };
    // In the order of rendering, one entry per scene pass. It grows until a test clears it, so
    // tests that count views in a loop clear it before each round.
    std::vector<View> views;

protected:
    // Stands in for the real scene pass: nothing is drawn, the current setup is copied, and the
    // word "scene" goes into the trace shared with the render and the post. That shared trace is
    // what lets tests check a scene pass against the attach and post lines around it.
    void renderScene(RenderScene *s, RenderDeferredTextures *, const char *, int shadows) override {
        views.push_back({getProjection(), getReferenceProjection(), getModelview(),
                         getViewportMask(), shadows, state->getFrontFace(), getReflectionFlag(),
                         s->getExcludedNodes().size()});
        trace->push_back("scene");
    }

private:
    Trace *trace;
};

// The engine matrix is read as (row, column) while glm indexes column first, so the indices swap
// here: element(0, 3), the x translation, lands in ret[3][0].
glm::mat4 reflection_glm(const mat4 &m) {
    glm::mat4 ret;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            ret[c][r] = m.element(r, c);
    return ret;
}

// Compares element by element with the same index swap as reflection_glm, so a failure names the
// row and column that differ.
void expect_reflection_near(const mat4 &a, const glm::mat4 &b, float eps, const char *what) {
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            EXPECT_NEAR(a.element(r, c), b[c][r], eps) << what << " row " << r << " column " << c;
}

class RenderRendererReflectionsTest : public FrameFixture {
protected:
    // The base fixture goes first because this replaces the render it set up. Everything that
    // holds the render pointer, namely the global, the post and the driver, is then set or built
    // with the new one.
    void SetUp() override {
        FrameFixture::SetUp();
        Material::setExpressions(&expressions);
        RenderSceneHost::set(&world);
        reflection_render = new ReflectionRender(&trace, &names);
        render_frame = reflection_render;
        // Takes ownership and destroys whatever render was held before, so from here on
        // reflection_render and render_frame are two borrowed views of the same object.
        render.reset(render_frame);
        engine_globals.render = render_frame;
        frame_post = std::make_unique<FramePost>(render_frame, &trace, &names, &materials);
        driver =
            std::make_unique<ReflectionProbe>(render_frame, &frame_state, frame_post.get(), &trace);
        // A round number for the size test, and far enough that mirrors a few units away are not
        // left out.
        render_frame->setReflectionDistance(1000.0f);
        camera(perspective(60.0f, 1.0f, 0.1f, 100.0f), mat4_identity);
    }
    // The driver goes first, while the state, post and render it borrows still exist. The
    // inherited materials are released while the world is still the scene host, and the
    // expressions stay set until the base fixture has finished.
    void TearDown() override {
        driver.reset();
        world.releaseInherited();
        RenderSceneHost::set(nullptr);
        FrameFixture::TearDown();
        Material::setExpressions(nullptr);
    }

    void camera(const mat4 &projection, const mat4 &modelview) {
        driver->setProjection(projection);
        driver->setModelview(modelview);
    }

    // remove: a piece of the material's text left out.
    Material *mirror(const char *name, const MirrorSetup &m, const std::string &remove = "") {
        Material *material = addMaterial(name);
        std::string text = mirrorMaterialText(name, m);
        // The piece has to match the generated text exactly. If it is not there, find gives npos
        // and erase throws std::out_of_range, so a changed generator stops the test instead of
        // quietly loading a complete material.
        if (!remove.empty())
            text.erase(text.find(remove), remove.size());
        Xml xml;
        EXPECT_TRUE(xml.parse(text.c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        material->getTextureBindings();
        return material;
    }

    // An object at the position with one surface per material, each 2 units wide.
    FakeNode &object(const vec3 &position, const std::vector<Material *> &surfaces) {
        // The list may be empty, which gives a node with no surfaces; the hierarchy tests use that
        // for a parent that exists only to be excluded from the reflection.
        FakeNode &node = world.add(Node::OBJECT_MESH, position);
        for (Material *material : surfaces) {
            node.surfaces.emplace_back();
            node.surfaces.back().material = material;
        }
        return node;
    }

    // The records of the object's surfaces in the opaque list of the scene.
    void show(FakeNode &node) {
        for (int s = 0; s < int(node.surfaces.size()); s++) {
            // The scene stores the address of this record, so the record must not move. Calls add
            // up over a test: one that shows a new object in each round has to clear the opaque
            // list first, or the earlier mirrors render again.
            RenderSurface &record = records.emplace_back();
            world.setSurface(record, reinterpret_cast<Object *>(&node), s);
            scene.opaqueSurfaces.append(&record);
        }
    }

    // One view of the reflections in a frame of its own.
    void view() {
        // The release comes before the frame ends, as in the tests that spell the sequence out.
        // Advancing the frame counter makes the next call a new engine frame; without it the
        // driver could take the mirrors as already done.
        render_frame->beginFrame();
        driver->renderReflections(&scene);
        driver->releaseReflections();
        render_frame->endFrame();
        engine_globals.frame++;
    }

    Material *inherited(FakeNode &node, int surface) {
        // Null until the driver has visited the surface. Tests that go on to read a texture
        // through it rely on that visit, even where no texture was given.
        return node.surfaces[surface].inherited.get();
    }

    NumberExpressions expressions;
    FakeWorld world;
    ReflectionRender *reflection_render = nullptr;
    std::unique_ptr<ReflectionProbe> driver;
    RenderScene scene;
    // A deque because growing it at the end leaves references to earlier elements valid, and the
    // scene lists hold pointers to them. A vector would move its elements when it reallocates.
    std::deque<RenderSurface> records;
};

} // namespace

TEST_F(RenderRendererReflectionsTest, SizesShrinkWithDistanceAndTextureQuality) {
    struct Case {
        float distance;
        int size;
        int quality;
        int expected;
    };
    // Distance and quality are tried apart. At 101 units a 512 mirror comes out as 64 at quality 2
    // and at quality 0, so the reductions do not simply multiply. At distance 0 quality 0 takes
    // 1024 to 256 but leaves 128 alone.
    const Case cases[] = {
        {101.0f, 512, 2, 64}, {101.0f, 512, 0, 64}, {0.0f, 1024, 0, 256},
        {0.0f, 1024, 1, 512}, {0.0f, 128, 0, 128},  {0.0f, 1024, 2, 1024},
    };
    for (const Case &c : cases) {
        reflection_render->textures_quality = c.quality;
        // With a radius of 1 the sphere at 101 units has its nearest point exactly 100 away, a
        // tenth of the reflection distance set in SetUp. At distance 0 the camera sits inside the
        // sphere.
        BoundSphere sphere(vec3(0.0f, 0.0f, -c.distance), 1.0f);
        EXPECT_EQ(driver->get_reflection_size(sphere, c.size), c.expected)
            << c.size << " at " << c.distance << " quality " << c.quality;
    }
}

TEST_F(RenderRendererReflectionsTest, ASharedMirrorRendersOnceForItsHierarchy) {
    MirrorSetup setup;
    setup.shared = 1;
    Material *a = mirror("a", setup);
    Material *b = mirror("b", setup);
    FakeNode &root = object(vec3(0.0f, 0.0f, -5.0f), {});
    FakeNode &child = object(vec3(0.0f, 0.0f, -5.0f), {a, b});
    // Both directions of the link are set by hand: the parent for the way up from the surface's
    // object, the children for the way down through the hierarchy.
    child.parent = &root;
    root.children.push_back(&child);
    show(child);
    render_frame->beginFrame();
    driver->renderReflections(&scene);
    // Two surfaces with two different materials, yet one scene pass: the sharing goes by
    // hierarchy, not by material. The assert also guards the views[0] reads below.
    ASSERT_EQ(driver->views.size(), 1u);
    EXPECT_EQ(driver->views[0].excluded, 2) << "the whole hierarchy stays out of its reflection";
    EXPECT_EQ(driver->views[0].viewport_mask, 6);
    EXPECT_EQ(driver->views[0].reflection_flag, 1);
    // Checked first because two null textures would compare equal in the next check and hide a
    // mirror that got nothing.
    ASSERT_NE(inherited(child, 0)->getReflectionTexture2D(), nullptr);
    EXPECT_EQ(inherited(child, 0)->getReflectionTexture2D(),
              inherited(child, 1)->getReflectionTexture2D());
    EXPECT_EQ(a->getReflectionTexture2D(), nullptr) << "the library material keeps none";
    EXPECT_EQ(render_frame->getNumReflections(), 1);
    // Called inside the frame: the counts below must already be zero here, not only after
    // endFrame.
    driver->releaseReflections();
    EXPECT_EQ(inherited(child, 0)->getReflectionTexture2D(), nullptr);
    EXPECT_EQ(render_frame->getNumTakenTextures(), 0);
    EXPECT_EQ(render_frame->getNumTakenTargets(), 0);
    render_frame->endFrame();
}

TEST_F(RenderRendererReflectionsTest, SurfacesWithoutTheirEntriesAreSkippedWithAMessage) {
    struct Case {
        const char *remove;
        const char *message;
    };
    const Case cases[] = {
        {"<state name=\"reflection_shadow\">1</state>",
         "RenderRenderer::render_reflections_2d(): can't find reflection states in \"m\" "
         "material\n"},
        {"<parameter name=\"reflection_plane\">0 0 1 0</parameter>",
         "RenderRenderer::render_reflections_2d(): can't find reflection parameters in \"m\" "
         "material\n"},
        {"<texture name=\"mirror\" type=\"reflection_2d\" materials=\"\"/>",
         "RenderRenderer::render_reflections_2d(): can't find reflection 2d texture in \"m\" "
         "material\n"},
    };
    for (const Case &c : cases) {
        Material *material = mirror("m", MirrorSetup(), c.remove);
        FakeNode &node = object(vec3(0.0f, 0.0f, -5.0f), {material});
        RenderSurface &record = records.emplace_back();
        world.setSurface(record, reinterpret_cast<Object *>(&node), 0);
        // The list is built by hand and passed straight to the 2D step, so the collection of
        // surfaces in renderReflections plays no part. The message has to come from the step that
        // looks up the entries.
        Vector<RenderSurface *> list;
        list.append(&record);
        driver->render_reflections_2d(list);
        EXPECT_TRUE(log.has(c.message)) << c.message;
        EXPECT_TRUE(driver->views.empty());
    }
}

/* The camera looks down on a mirror facing up at z = -0.3 (the plane (0, 0, 1, 0) of an object
 * at (0.5, 0.2, -0.3)) through an off-centre frustum. Flipped textures store their rows the
 * other way up: their view is mirrored vertically and keeps the winding.
 */
TEST_F(RenderRendererReflectionsTest, MirrorMatricesMatchGlm) {
    // Every side differs, so a swapped or dropped extent shows. The larger extents are max(0.3,
    // 0.5) = 0.5 across and max(0.2, 0.4) = 0.4 up.
    const float l = -0.3f, r = 0.5f, b = -0.2f, t = 0.4f, n = 0.5f, f = 50.0f;
    const glm::vec3 eye(1.0f, -6.0f, 2.0f);
    glm::mat4 mv = glm::lookAt(eye, glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, 1.0f));
    // The centred frustum over the off-centre one: the larger extent on each axis.
    glm::mat4 symmetric = glm::frustum(-0.5f, 0.5f, -0.4f, 0.4f, n, f);
    // The mirror plane in world space, with the normal turned away from the camera. A point at z =
    // -0.3 gives (-1)(-0.3) + (-0.3) = 0. Negating both the normal and d would give the same
    // reflection.
    glm::vec3 normal(0.0f, 0.0f, -1.0f);
    float d = -0.3f;
    glm::mat4 reflection(1.0f);
    // Builds I - 2nn^T with the translation -2dn. Here that sends z to -z - 0.6 and leaves x and y
    // alone: -0.3 maps to itself, and the eye at 2 goes to -2.6.
    for (int c = 0; c < 3; c++) {
        for (int row = 0; row < 3; row++)
            reflection[c][row] -= 2.0f * normal[row] * normal[c];
        reflection[3][c] = -2.0f * d * normal[c];
    }
    // Takes clip coordinates from -1..1 to texture coordinates 0..1. The scale acts first, so -1
    // becomes -0.5 and then 0, and 1 becomes 0.5 and then 1.
    glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    MirrorSetup setup;
    for (int flipped = 0; flipped < 2; flipped++) {
        SCOPED_TRACE(flipped ? "flipped" : "not flipped");
        reflection_render->setFlipped(flipped);
        // Each round starts from the same winding, so the value recorded in the view shows what
        // this reflection did and nothing carried over from the round before.
        frame_state.setFrontFace(RenderState::FRONT_CCW);
        Material *material = mirror(flipped ? "f" : "m", setup);
        FakeNode &node = object(vec3(0.5f, 0.2f, -0.3f), {material});
        // Without this the mirror of the first round would still be listed in the second and add a
        // view of its own, failing the count below.
        scene.opaqueSurfaces.clear();
        show(node);
        camera(frustum(l, r, b, t, n, f), mat4(glm::value_ptr(mv)));
        driver->views.clear();
        render_frame->beginFrame();
        driver->renderReflections(&scene);
        ASSERT_EQ(driver->views.size(), 1u);
        const ReflectionProbe::View &v = driver->views[0];
        // Read before releaseReflections, which takes the texture away from the inherited
        // material.
        Texture *texture = inherited(node, 0)->getReflectionTexture2D();
        expect_reflection_near(v.projection, symmetric, 1e-5f, "symmetric projection");
        // Read from the right, the expected matrix takes a point from camera space to the world,
        // reflects it, brings it back to camera space, projects it and biases it. It is the same
        // in both rounds: the flip belongs to the view that fills the texture, not to the lookup.
        expect_reflection_near(render_frame->getReflectionMatrix(texture),
                               bias * symmetric * mv * reflection * glm::inverse(mv), 1e-5f,
                               "texture matrix");
        glm::mat4 flip = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, flipped ? -1.0f : 1.0f, 1.0f));
        expect_reflection_near(v.modelview, flip * mv * reflection, 1e-5f, "mirrored modelview");
        // A reflection has determinant -1 and turns the winding of triangles over, so the front
        // face must be inverted. The vertical flip brings a second -1, the two cancel, and the
        // winding stays counter-clockwise.
        EXPECT_EQ(v.front_face, flipped ? RenderState::FRONT_CCW : RenderState::FRONT_INVERT);
        EXPECT_EQ(v.shadows, 1);
        // Points of the mirror lie on the near plane of the reference projection; what is
        // under the mirror is in front of it.
        glm::mat4 to_clip = reflection_glm(v.reference) * reflection_glm(v.modelview);
        for (glm::vec3 p : {glm::vec3(0.0f, 0.0f, -0.3f), glm::vec3(0.4f, 1.0f, -0.3f),
                            glm::vec3(-0.5f, 2.0f, -0.3f)}) {
            // The modelview already holds the reflection, which leaves points of the plane where
            // they are. Three points that are not on one line fix the whole plane, so a wrongly
            // tilted near plane cannot pass.
            glm::vec4 clip = to_clip * glm::vec4(p, 1.0f);
            EXPECT_NEAR(clip.z / clip.w, -1.0f, 1e-4f) << p.x << " " << p.y;
        }
        // Both points lie half a unit from the mirror. The one at z = 0.2 reflects to -0.8, beyond
        // the plane as the camera sees it, and is kept. The one at -0.8 reflects to 0.2, between
        // camera and mirror, and has to fall before the near plane; otherwise things under the
        // mirror would cover the reflection.
        glm::vec4 above = to_clip * glm::vec4(0.0f, 0.5f, 0.2f, 1.0f);
        glm::vec4 below = to_clip * glm::vec4(0.0f, 0.5f, -0.8f, 1.0f);
        EXPECT_GT(above.z / above.w, -1.0f);
        EXPECT_LT(below.z / below.w, -1.0f);
        driver->releaseReflections();
        render_frame->endFrame();
    }
}

TEST_F(RenderRendererReflectionsTest, OneSidedMirrorsSeenFromBehindGetNoTexture) {
    struct Case {
        int two_sided;
        float camera_z;
        int views;
    };
    // The mirror faces up at z = 0, so height 2 sees its front and height -2 its back. The back
    // gets a view just when the material is two-sided.
    const Case cases[] = {{0, 2.0f, 1}, {0, -2.0f, 0}, {1, -2.0f, 1}};
    for (const Case &c : cases) {
        MirrorSetup setup;
        setup.two_sided = c.two_sided;
        Material *material = mirror("m", setup);
        FakeNode &node = object(vec3(0.0f), {material});
        scene.opaqueSurfaces.clear();
        show(node);
        // The eye is moved to y = -1 because looking straight along z with z as the up vector
        // would leave lookAt no sideways axis.
        camera(perspective(60.0f, 1.0f, 0.1f, 100.0f),
               lookAt(vec3(0.0f, -1.0f, c.camera_z), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
        driver->views.clear();
        render_frame->beginFrame();
        driver->renderReflections(&scene);
        EXPECT_EQ(int(driver->views.size()), c.views) << c.two_sided << " " << c.camera_z;
        // The inherited material exists even when the view is refused, so this reads a null
        // texture and not a null material.
        EXPECT_EQ(inherited(node, 0)->getReflectionTexture2D() != nullptr, c.views == 1);
        driver->releaseReflections();
        render_frame->endFrame();
    }
}

// The last post pass writes the material's texture: with an odd count the scene goes into the
// partner first.
TEST_F(RenderRendererReflectionsTest, PostPassesEndInTheMaterialsTexture) {
    struct Case {
        const char *posts;
        Trace expected;
    };
    // Here r2d0 is the material's texture and r2d1 its partner. No posts: the scene goes straight
    // to r2d0. One: scene to r2d1, then p0 to r2d0. Two: scene to r2d0, p0 to r2d1, p1 back to
    // r2d0. One target serves all passes by changing its attachment, and no pass reads the texture
    // it writes.
    const Case cases[] = {
        {"", {"attach r2d_target0 0 r2d0", "scene"}},
        {"p0",
         {"attach r2d_target0 0 r2d1", "scene", "attach r2d_target0 0 r2d0",
          "post.named p0 color=r2d1"}},
        {"p0,p1",
         {"attach r2d_target0 0 r2d0", "scene", "attach r2d_target0 0 r2d1",
          "post.named p0 color=r2d0", "attach r2d_target0 0 r2d0", "post.named p1 color=r2d1"}},
    };
    // The post materials must be known by name before a mirror that lists them is rendered.
    addMaterial("p0");
    addMaterial("p1");
    for (const Case &c : cases) {
        MirrorSetup setup;
        setup.posts = c.posts;
        Material *material = mirror("m", setup);
        FakeNode &node = object(vec3(0.0f, 0.0f, -5.0f), {material});
        scene.opaqueSurfaces.clear();
        show(node);
        render_frame->beginFrame();
        trace.clear();
        driver->renderReflections(&scene);
        EXPECT_EQ(sections({"attach r2d", "scene", "post.named"}), c.expected) << c.posts;
        // The name stays r2d0 from case to case because the textures released by the last round
        // are taken again from the pool.
        EXPECT_EQ(names(inherited(node, 0)->getReflectionTexture2D()), "r2d0");
        driver->releaseReflections();
        EXPECT_EQ(render_frame->getNumTakenTextures(), 0) << c.posts;
        render_frame->endFrame();
    }
}

// The view that makes the texture renders all six faces; each later one the next two, the
// record's state wrapping through 0 to 5.
TEST_F(RenderRendererReflectionsTest, AnUpdatedCubeSpreadsItsFacesOverTheViews) {
    const std::vector<std::vector<int>> faces = {
        {0, 1, 2, 3, 4, 5}, {0, 1}, {2, 3}, {4, 5}, {0, 1}, {2, 3}, {4, 5}};
    // The state is the next face to render, read after the view. A full pass of six leaves 0;
    // faces 0 and 1 leave 2, faces 2 and 3 leave 4, and faces 4 and 5 bring it back to 0.
    const int states[] = {0, 2, 4, 0, 2, 4, 0};
    MirrorSetup setup;
    setup.kind = "reflection_cube";
    setup.update = 2;
    FakeNode &node = object(vec3(0.0f, 0.0f, -5.0f), {mirror("m", setup)});
    show(node);
    Texture *first = nullptr;
    for (size_t i = 0; i < faces.size(); i++) {
        trace.clear();
        view();
        std::vector<int> drawn;
        // A layer line ends in its face number, as in "layer rcube_target0 3". One digit is enough
        // for faces 0 to 5.
        for (const std::string &line : sections({"layer"}))
            drawn.push_back(line.back() - '0');
        EXPECT_EQ(drawn, faces[i]) << "view " << i;
        Texture *texture = inherited(node, 0)->getReflectionTextureCube();
        ASSERT_NE(texture, nullptr) << "the texture stays with its material";
        EXPECT_EQ(render_frame->getReflectionState(texture), states[i]) << "view " << i;
        if (first == nullptr)
            first = texture;
        // The later views fill in two faces each, so the other four must still hold what earlier
        // views drew. A different texture here would lose them.
        EXPECT_EQ(texture, first);
    }
}

// A negative distance takes the camera's; zero is used as it is.
TEST_F(RenderRendererReflectionsTest, CubeViewsAreSquareWithTheirOwnDistances) {
    struct Case {
        float znear, zfar;
        float expected_near, expected_far;
    };
    const Case cases[] = {
        {-1.0f, -1.0f, 0.1f, 100.0f}, {0.5f, 20.0f, 0.5f, 20.0f}, {0.0f, 20.0f, 0.0f, 20.0f}};
    for (const Case &c : cases) {
        MirrorSetup setup;
        setup.kind = "reflection_cube";
        setup.znear = c.znear;
        setup.zfar = c.zfar;
        FakeNode &node = object(vec3(1.0f, 2.0f, -5.0f), {mirror("m", setup)});
        scene.opaqueSurfaces.clear();
        show(node);
        driver->views.clear();
        view();
        ASSERT_EQ(driver->views.size(), 6u);
        float n = c.expected_near, f = c.expected_far;
        // A square frustum whose half width equals its near distance opens 90 degrees, so six of
        // them cover every direction. The x and y scales come to 2n / 2n = 1 whatever the near
        // distance is.
        glm::mat4 expected = glm::frustum(-n, n, -n, n, n, f);
        const mat4 &projection = driver->views[0].projection;
        // A zero near distance leaves the x and y scales undefined (0 / 0).
        if (n > 0.0f)
            expect_reflection_near(projection, expected, 1e-5f, "cube projection");
        // These two depth terms stay defined at a near distance of zero, where they are -1 and 0.
        // For 0.5 and 20 they are -20.5 / 19.5 and -20 / 19.5, about -1.051 and -1.026.
        EXPECT_NEAR(projection.element(2, 2), expected[2][2], 1e-5f);
        EXPECT_NEAR(projection.element(2, 3), expected[3][2], 1e-5f);
        for (int face = 0; face < 6; face++) {
            // The world is first moved so that the object's centre (1, 2, -5) becomes the origin,
            // then turned to the face. The camera of the main view has no part in it.
            glm::mat4 oracle = reflection_glm(cubeTransform(face)) *
                               glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, -2.0f, 5.0f));
            expect_reflection_near(driver->views[face].modelview, oracle, 1e-5f, "face view");
        }
    }
}

/* A steady scene: a 2D mirror, a shared 2D mirror of a hierarchy and a cube updated two faces
 * a view. After the first frames every texture comes from the pools; after each view only the
 * kept cube is still taken.
 */
TEST_F(RenderRendererReflectionsTest, ASteadySceneMakesNoTexturesAfterItsSecondFrame) {
    MirrorSetup plain;
    MirrorSetup shared;
    shared.shared = 1;
    shared.posts = "p0";
    MirrorSetup cube;
    cube.kind = "reflection_cube";
    cube.update = 2;
    cube.posts = "p0";
    addMaterial("p0");
    show(object(vec3(0.0f, 0.0f, -5.0f), {mirror("plain", plain)}));
    // The root has no surfaces and is never shown; it is there so that mirrors a and b share one
    // view through a common hierarchy.
    FakeNode &root = object(vec3(3.0f, 0.0f, -5.0f), {});
    FakeNode &child = object(vec3(3.0f, 0.0f, -5.0f), {mirror("a", shared), mirror("b", shared)});
    child.parent = &root;
    root.children.push_back(&child);
    show(child);
    show(object(vec3(-3.0f, 0.0f, -5.0f), {mirror("cube", cube)}));
    int created = 0;
    for (int frame = 0; frame < 6; frame++) {
        driver->views.clear();
        render_frame->beginFrame();
        driver->renderReflections(&scene);
        driver->releaseReflections();
        // Checked between the release and the end of the frame. The cube's partner stays taken as
        // well, since the faces not redrawn in this view have to survive in both textures.
        EXPECT_EQ(render_frame->getNumTakenTextures(), 2) << "the kept cube and its partner";
        EXPECT_EQ(render_frame->getNumTakenTargets(), 0);
        render_frame->endFrame();
        engine_globals.frame++;
        // The first frame is 1 plain + 1 shared + 6 cube faces = 8 views. Later frames render two
        // cube faces, so 1 + 1 + 2 = 4.
        EXPECT_EQ(driver->views.size(), frame == 0 ? 8u : 4u) << "frame " << frame;
        // The count is noted at index 2, once the pools have had time to fill, and compared after
        // index 5, so the last three frames may not make a single texture.
        if (frame == 2)
            created = reflection_render->created;
    }
    EXPECT_EQ(reflection_render->created, created);
}

namespace {

// Adds owner and post materials for procedural chains. An owner names the posts that render its
// "color" texture; a post has a "color" texture of its own, through which it reads its input.
class RenderRendererProceduralsTest : public RenderRendererReflectionsTest {
protected:
    Material *load(const char *name, const std::string &body) {
        Material *material = addMaterial(name);
        Xml xml;
        std::string text = std::string("<material name=\"") + name + "\">" + body + "</material>";
        EXPECT_TRUE(xml.parse(text.c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        return material;
    }
    // An owner whose "color" texture renders through the posts.
    Material *owner(const std::string &states, const char *posts) {
        // The speed of 3 differs from the 0 in the posts, so a test can see whether the owner's
        // parameter reached them.
        return load("owner", states +
                                 "<parameter name=\"speed\">3 0 0 0</parameter>"
                                 "<texture name=\"color\" type=\"procedural\" materials=\"" +
                                 posts + "\"/>");
    }
    Material *post(const char *name, const std::string &states = "") {
        return load(name, states + "<parameter name=\"speed\">0 0 0 0</parameter>"
                                   "<texture name=\"color\" type=\"procedural\"/>");
    }
    // With times above 1 the same list is submitted again within one engine frame, which shows
    // whether the chain is rendered twice.
    void frame(Vector<Material *> &list, int times = 1) {
        render_frame->beginFrame();
        for (int i = 0; i < times; i++)
            driver->render_procedurals(list);
        render_frame->endFrame();
        engine_globals.frame++;
    }
};

// The number goes into the items of a switch, and the state's own value is 0, the index of its
// single item. A size of 64 is thus item 0 of a one-item list.
std::string procedural_state(const char *name, int value) {
    return std::string("<state name=\"") + name + "\" type=\"switch\" items=\"" +
           std::to_string(value) + "\">0</state>";
}

} // namespace

// Each pass reads what the last one wrote, the first one the result of the last frame.
TEST_F(RenderRendererProceduralsTest, ChainsPingPongAndReadTheirLastResultBack) {
    Material *m = owner(procedural_state("procedural_size", 64), "q0,q1");
    Material *q0 = post("q0");
    post("q1");
    Vector<Material *> list;
    list.append(m);
    // The black texture has to exist and be named before the first pass, because that is what the
    // trace must show when there is no earlier result.
    render_frame->createClassTextures();
    names.add(render_frame->getBlackTexture2D(), "black", 1, 1);
    std::string black = names(render_frame->getBlackTexture2D());
    // With two posts, q0 writes proc1 and q1 writes proc0, so the chain ends in the material's own
    // texture. In the first frame q0 reads black; in the second it reads proc0, the result of the
    // first.
    const Trace expected[] = {
        {"attach proc_target0 0 proc1", "post.material2d q0 color=" + black,
         "attach proc_target0 0 proc0", "post.material2d q1 color=proc1"},
        {"attach proc_target0 0 proc1", "post.material2d q0 color=proc0",
         "attach proc_target0 0 proc0", "post.material2d q1 color=proc1"},
    };
    for (const Trace &lines : expected) {
        trace.clear();
        // Two submissions, but the expected lines hold one chain: the second call in the frame
        // must render nothing. If it did, it would also feed the chain its own fresh result.
        frame(list, 2);
        EXPECT_EQ(sections({"attach proc", "post.material2d"}), lines);
        EXPECT_EQ(render_frame->getNumProcedurals(), 1) << "once per engine frame";
        EXPECT_EQ(names(m->getProceduralTexture(0)), "proc0");
        EXPECT_EQ(names.size(m->getProceduralTexture(0)), std::make_pair(64, 64));
    }
    // The post was loaded with a speed of 0, so the 3 can only have come from the owner.
    EXPECT_EQ(q0->getParameterValue(q0->findParameter("speed")).x, 3.0f);
    EXPECT_EQ(render_frame->getNumTakenTargets(), 0);
}

// The first post material's sizes win over the owner's; a chain without a complete size
// keeps its texture.
TEST_F(RenderRendererProceduralsTest, SizesComeFromThePostMaterialThenTheOwner) {
    struct Case {
        std::string owner_states;
        std::string post_states;
        int width, height;
    };
    // A size of any kind in the post puts the owner's procedural_size out of play. Post width 16
    // against owner size 64 leaves the height at -1, while an owner height of 8 does fill the gap
    // and gives 16 by 8. A -1 marks a size that stays unknown.
    const Case cases[] = {
        {procedural_state("procedural_size", 64), procedural_state("procedural_size", 32), 32, 32},
        {procedural_state("procedural_size", 64), procedural_state("procedural_width", 16), 16, -1},
        {procedural_state("procedural_size", 64) + procedural_state("procedural_height", 8),
         procedural_state("procedural_width", 16), 16, 8},
        {procedural_state("procedural_width", 16) + procedural_state("procedural_height", 8), "",
         16, 8},
        {procedural_state("procedural_size", 64), "", 64, 64},
        {"", "", -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.owner_states + " / " + c.post_states);
        Material *m = owner(c.owner_states, "q0");
        post("q0", c.post_states);
        FakeTexture previous;
        m->setProceduralTexture(0, &previous);
        Vector<Material *> list;
        list.append(m);
        log.clear();
        frame(list);
        if (c.width == -1 || c.height == -1) {
            EXPECT_TRUE(log.has("RenderRenderer::render_procedurals(): can't find procedural "
                                "states in \"owner\" material\n"));
            EXPECT_EQ(m->getProceduralTexture(0), &previous);
        } else {
            EXPECT_EQ(names.size(m->getProceduralTexture(0)), std::make_pair(c.width, c.height));
        }
        // The previous texture is local to this round; the material must let go of it before it
        // goes out of scope.
        m->setProceduralTexture(0, nullptr);
    }
}

/* The opaque and transparent surfaces are collected; an object that its last query found
 * hidden is not visited, one without an answer yet is reflected. The sectors keep their portal
 * paths.
 */
TEST_F(RenderRendererReflectionsTest, ViewsCollectTheirMirrorsAndKeepTheSectorsPortals) {
    ScriptedQueryManager queries;
    RenderManager *manager = engine_globals.render_manager;
    // The scripted manager lives on this test's stack, so the global is put back at the end,
    // before the fixture is torn down.
    engine_globals.render_manager = &queries;
    Material *planar = mirror("planar", MirrorSetup());
    FakeNode &visible = object(vec3(0.0f, 0.0f, -5.0f), {planar});
    FakeNode &hidden = object(vec3(2.0f, 0.0f, -5.0f), {planar});
    FakeNode &unknown = object(vec3(-2.0f, 0.0f, -5.0f), {planar});
    // 0 is the answer for an object with no visible samples and -1 means the answer has not
    // arrived. The visible object has no query switched on at all.
    const std::pair<FakeNode *, int> answers[] = {{&hidden, 0}, {&unknown, -1}};
    for (const auto &[node, answer] : answers) {
        node->query = 1;
        queries.next_answer = answer;
        // Run before the view, so that the scripted answer is already on record for the node when
        // the driver asks about it.
        render_frame->getQuery(node);
    }
    FakeNode &sector = world.make(Node::WORLD_SECTOR);
    scene.sectors.append(FakeWorld::node(sector));
    show(visible);
    show(hidden);
    RenderSurface &transparent = records.emplace_back();
    world.setSurface(transparent, reinterpret_cast<Object *>(&unknown), 0);
    scene.transparentSurfaces.append(&transparent);
    view();
    // The visible object from the opaque list and the unanswered one from the transparent list.
    EXPECT_EQ(driver->views.size(), 2u);
    EXPECT_EQ(inherited(hidden, 0), nullptr) << "never visited";
    EXPECT_NE(inherited(unknown, 0), nullptr);
    // Saved and restored once although two mirrors were rendered: the pair encloses the whole
    // collection of views, not each one.
    EXPECT_EQ(sector.saved_portals, 1);
    EXPECT_EQ(sector.restored_portals, 1);
    // The flag is 1 while a reflection view renders and must be back at 0, or the main view after
    // it would be taken for a reflection.
    EXPECT_EQ(driver->getReflectionFlag(), 0);
    engine_globals.render_manager = manager;
}

// Without an update rate a cube renders its six faces into a temporary partner, the post pass
// writes them back, and nothing is kept: its record stays invalid.
TEST_F(RenderRendererReflectionsTest, ACubeWithoutUpdatesPostProcessesEveryFace) {
    addMaterial("p0");
    MirrorSetup cube;
    cube.kind = "reflection_cube";
    cube.posts = "p0";
    FakeNode &node = object(vec3(0.0f, 0.0f, -5.0f), {mirror("m", cube)});
    show(node);
    render_frame->beginFrame();
    trace.clear();
    driver->renderReflections(&scene);
    // With one post the count is odd, so the scene starts in the partner rcube1. All six faces are
    // rendered there under a single attachment before rcube0 is attached and the post runs face by
    // face. The post reads the whole cube, so its source has to be complete first.
    Trace expected = {"attach rcube_target0 0 rcube1"};
    for (int face = 0; face < 6; face++)
        expected.insert(expected.end(), {"layer rcube_target0 " + std::to_string(face), "scene"});
    expected.push_back("attach rcube_target0 0 rcube0");
    for (int face = 0; face < 6; face++)
        expected.insert(expected.end(), {"layer rcube_target0 " + std::to_string(face),
                                         "post.cube p0 " + std::to_string(face) + " color=rcube1"});
    EXPECT_EQ(sections({"attach rcube", "layer", "scene", "post.cube"}), expected);
    Texture *texture = inherited(node, 0)->getReflectionTextureCube();
    EXPECT_EQ(names(texture), "rcube0");
    const vec4 &centre = render_frame->getReflectionVector(texture);
    EXPECT_EQ(std::vector<float>({centre.x, centre.y, centre.z, centre.w}),
              std::vector<float>({0.0f, 0.0f, -5.0f, 1.0f}));
    // An object 2 units wide on each axis has half sides of 1, and the sphere around it a radius
    // of sqrt(1 + 1 + 1), about 1.732.
    EXPECT_NEAR(render_frame->getReflectionWeight(texture), std::sqrt(3.0f), 1e-5f)
        << "the radius of the object's sphere";
    EXPECT_EQ(render_frame->isReflectionValid(texture), 0);
    driver->releaseReflections();
    EXPECT_EQ(inherited(node, 0)->getReflectionTextureCube(), nullptr);
    // The partner has been returned already and the material no longer points to the cube, but the
    // cube itself stays taken until endFrame.
    EXPECT_EQ(render_frame->getNumTakenTextures(), 1) << "the cube goes back with the frame";
    render_frame->endFrame();
}

// A back end that can make no more textures leaves the surfaces without a reflection and the
// materials without a procedural texture; nothing is rendered and no record is made.
TEST_F(RenderRendererProceduralsTest, NoTexturesFromThePoolsRenderNothing) {
    // Set before the first frame, so the pools are empty too and have nothing to hand out instead.
    reflection_render->exhausted = 1;
    MirrorSetup cube;
    cube.kind = "reflection_cube";
    cube.update = 2;
    FakeNode &node =
        object(vec3(0.0f, 0.0f, -5.0f), {mirror("planar", MirrorSetup()), mirror("cube", cube)});
    show(node);
    Material *m = owner(procedural_state("procedural_size", 64), "q0");
    post("q0");
    Vector<Material *> list;
    list.append(m);
    render_frame->beginFrame();
    driver->renderReflections(&scene);
    driver->render_procedurals(list);
    EXPECT_TRUE(driver->views.empty());
    EXPECT_EQ(inherited(node, 0)->getReflectionTexture2D(), nullptr);
    EXPECT_EQ(inherited(node, 1)->getReflectionTextureCube(), nullptr);
    // Null is asked for on purpose: had a failed creation still been recorded, its record would
    // sit under the null texture.
    EXPECT_EQ(render_frame->isReflectionValid(nullptr), 0);
    EXPECT_EQ(render_frame->isProceduralRendered(nullptr), 0);
    EXPECT_EQ(m->getProceduralTexture(0), nullptr);
    EXPECT_EQ(render_frame->getNumReflections() + render_frame->getNumProcedurals(), 0);
    // The release also has to cope with surfaces that were visited but never received a texture.
    driver->releaseReflections();
    render_frame->endFrame();
}

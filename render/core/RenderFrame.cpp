// The frame of the render object: its per-frame hooks and the views it renders.

#include "render/core/Render.h"

#include "corelib/ConsoleVariable.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderConsoleVariables.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <cstring>

// The frame driver reads it too, for the ambient pass's depth test.
ConsoleVariableBool render_skip_post_materials("render_skip_post_materials",
                                               "skip post materials pass\n"
                                               "0 is to render post materials pass\n"
                                               "1 is to skip post materials pass\n",
                                               1, 0);

namespace {

ConsoleVariableString render_shader_defines("render_shader_defines", "shader parser defines\n", 0,
                                            "");

// Render targets of the images rendered on request: an own colour texture, D24 depth and an
// RGBA8 or (HDR) RGBA16F colour buffer.
constexpr int IMAGE_TARGET_LDR = 0x8102;
constexpr int IMAGE_TARGET_HDR = 0x8110;

/* What rendering into an image changes around the render, put back when it goes: the target is
 * made and enabled, the visualizer is switched off and an HDR image is rendered without post
 * materials.
 */
class ImageTarget {
public:
    ImageTarget(int width, int height, int hdr)
        : target(RenderHost::get()->createTextureRender2D(
              width, height, hdr ? IMAGE_TARGET_HDR : IMAGE_TARGET_LDR)),
          visualizer(engine_globals.visualizer->isEnabled()),
          skip_post_materials(*render_skip_post_materials.get()) {
        if (target)
            target->enable();
        engine_globals.visualizer->setEnabled(0);
        if (hdr)
            render_skip_post_materials.set(1);
    }
    ~ImageTarget() {
        render_skip_post_materials.set(skip_post_materials);
        engine_globals.visualizer->setEnabled(visualizer);
        if (target) {
            target->disable();
            delete target;
        }
    }
    ImageTarget(const ImageTarget &) = delete;
    ImageTarget &operator=(const ImageTarget &) = delete;

    TextureRender *get() const { return target; }

private:
    TextureRender *target;
    int visualizer;
    int skip_post_materials;
};

// Face num of a cube image takes a 2D image of its size and format.
int copyFace(Image &cube, int num, const Image &face) {
    if (face.getType() != Image::IMAGE_2D || face.getFormat() != cube.getFormat() ||
        face.getWidth() != cube.getWidth() || face.getHeight() != cube.getHeight())
        return 0;
    memcpy(cube.getPixels(num, 0), face.getPixels(0), cube.getMipmapSize(0));
    return 1;
}

} // namespace

/* The defines are built again only when what they follow changed; the console's copy, which
 * may have been typed over, gets them back every frame.
 */
void Render::beginFrame() {
    int key = shader_defines_key();
    if (key != shader_defines_built) {
        shader_defines.clear();
        getShaderDefines(shader_defines);
        shader_defines_built = key;
    }
    String *defines = render_shader_defines.get();
    if (String::compare(*defines, shader_defines) != 0)
        *defines = shader_defines;
    if (black_texture_2d == nullptr)
        createClassTextures();
    getDynamicMesh();
    for (int &counter : statistics)
        counter = 0;
}

/* A player's projection is given for a square view. Without a player the frame clears the
 * target to the background colour and drops what the visualizer queued.
 */
void Render::renderWorld() {
    if (!settings.enabled)
        return;
    RenderHost *host = RenderHost::get();
    Player *player = host->getEditorPlayer();
    if (player == nullptr)
        player = host->getGamePlayer();
    renderer->begin();
    if (player) {
        RenderPlayerView view;
        host->getPlayerView(player, view);
        mat4 projection = view.projection;
        correct_aspect(projection);
        mat4 modelview = view.offset * view.modelview;
        renderer->setProjection(projection);
        renderer->setModelview(modelview);
        engine_globals.visualizer->setProjection(projection);
        engine_globals.visualizer->setModelview(modelview);
        StringStack<256> materials(view.post_materials);
        materials += ",";
        materials += settings.post_materials;
        if (*render_skip_post_materials.get() || getStereo() == 0)
            renderer->renderWorld(materials.get(), view.viewport_mask, view.reflection_mask, 1);
        else
            render_stereo(projection, modelview, materials.get(), view.viewport_mask,
                          view.reflection_mask);
    } else {
        state->clear(RenderState::BUFFER_ALL, &settings.background_color, 1.0f, 0);
        engine_globals.visualizer->clear();
    }
    render_views();
    renderer->end();
}

/* Each eye's frustum is shifted sideways so that both converge at the stereo distance, and
 * the eye moves by half the separation.
 */
void Render::render_stereo(const mat4 &projection, const mat4 &modelview, const char *materials,
                           int viewport, int reflection) {
    float half = settings.stereo_separation * 0.5f;
    float shift = half * projection.m00 / settings.stereo_distance;
    mat4 projections[2] = {projection, projection};
    projections[0].m02 += shift;
    projections[1].m02 -= shift;
    const mat4 modelviews[2] = {translate(half, 0.0f, 0.0f) * modelview,
                                translate(-half, 0.0f, 0.0f) * modelview};
    renderer->renderWorldStereo(projections, modelviews, materials, viewport, reflection, 1);
}

// A zero-sized viewport leaves the projection as it is rather than making it infinite.
void Render::correct_aspect(mat4 &projection) const {
    int width = state->getWidth();
    if (width > 0)
        projection.m00 *= float(state->getHeight()) / float(width);
}

void Render::begin_view(const mat4 &projection, const mat4 &modelview) {
    renderer->begin();
    mat4 corrected = projection;
    correct_aspect(corrected);
    renderer->setProjection(corrected);
    renderer->setModelview(modelview);
}

void Render::renderViewStereo(const mat4 &projection, const mat4 &modelview,
                              const mat4 *projections, const mat4 *modelviews,
                              const char *materials, int viewport, int reflection, int flags) {
    if (RenderHost::get()->isSplashEnabled())
        return;
    begin_view(projection, modelview);
    mat4 eyes[2] = {projections[0], projections[1]};
    correct_aspect(eyes[0]);
    correct_aspect(eyes[1]);
    renderer->renderViewStereo(eyes, modelviews, materials, viewport, reflection, flags);
    renderer->end();
}

void Render::renderView(const mat4 &projection, const mat4 &modelview, const char *materials,
                        int viewport, int reflection, int flags) {
    if (RenderHost::get()->isSplashEnabled())
        return;
    begin_view(projection, modelview);
    renderer->renderView(materials, viewport, reflection, flags);
    renderer->end();
}

void Render::renderNode(const mat4 &projection, const mat4 &modelview, Node *node,
                        const char *materials, int viewport, int reflection, int flags) {
    if (RenderHost::get()->isSplashEnabled())
        return;
    begin_view(projection, modelview);
    renderer->renderNode(node, materials, viewport, reflection, flags);
    renderer->end();
}

void Render::renderMaterial(const mat4 &projection, const mat4 &modelview, Material *material,
                            Mesh *mesh) {
    if (RenderHost::get()->isSplashEnabled())
        return;
    begin_view(projection, modelview);
    renderer->renderMaterial(material, mesh);
    renderer->end();
}

void Render::renderProcedurals(Vector<Material *> &materials) {
    if (RenderHost::get()->isSplashEnabled())
        return;
    renderer->begin();
    renderer->renderProcedurals(materials);
    renderer->end();
}

/* Render targets hold their rows bottom-up on OpenGL and the null back end and top-down on
 * Direct3D; images are top-down, and the faces of a cube the other way round.
 */
int Render::read_target(TextureRender *target, Image &image, int flipped) {
    target->flush();
    Texture *texture = target->getColorTexture(0);
    if (texture == nullptr || !texture->getImage(image) || !image.isLoaded()) {
        image.clear();
        return 0;
    }
    if ((texture->isFlipped() != 0) == (flipped != 0))
        image.flipY();
    return 1;
}

void Render::renderImage2D(const mat4 &projection, const mat4 &modelview, Image &image, int width,
                           int height, const char *materials, int hdr) {
    image.clear();
    ImageTarget target(width, height, hdr);
    if (target.get() == nullptr)
        return;
    renderView(projection, modelview, materials, -1, -1, 1);
    read_target(target.get(), image, 0);
}

/* The output cube takes the format of the first face read back. A face that reads nothing
 * back (a back end without read-back) is left out, so the cube is never made in a format
 * that no face had.
 */
void Render::renderImageCube(const mat4 &projection, const vec3 &position, Image &image, int size,
                             const char *materials, int hdr) {
    image.clear();
    ImageTarget target(size, size, hdr);
    if (target.get() == nullptr)
        return;
    const mat4 origin = translate(-position);
    for (int face = 0; face < 6; face++) {
        renderer->begin();
        renderer->setProjection(projection);
        renderer->setModelview(cubeTransform(face) * origin);
        renderer->renderWorld(materials, -1, -1, 1);
        renderer->end();
        Image pixels;
        if (!read_target(target.get(), pixels, 1))
            continue;
        if (!image.isLoaded())
            image.createCube(size, size, pixels.getFormat());
        copyFace(image, face, pixels);
    }
}

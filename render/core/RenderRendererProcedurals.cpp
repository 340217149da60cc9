// Procedural textures: the textures of a material that its chain of post materials renders, at
// most once per engine frame, each pass reading what the one before it wrote.

#include "render/core/RenderRenderer.h"

#include "corelib/Log.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <cstring>

namespace {

// The procedural states of a material, -1 for each one it lacks.
struct ProceduralStates {
    explicit ProceduralStates(const Material *material)
        : size(material->findState("procedural_size")),
          width(material->findState("procedural_width")),
          height(material->findState("procedural_height")),
          format(material->findState("procedural_format")) {}

    int size;
    int width;
    int height;
    int format;
};

int is_procedural(Material *material, int num) {
    const Material::TextureBinding &binding = material->getTextureBindings()[num];
    return binding.type == Material::TEXTURE_PROCEDURAL &&
           (binding.flags & Material::BINDING_ENABLED) != 0;
}

// The post material reads the image files and parameter values of the material it renders for.
void copy_procedural_inputs(Material *material, Material *post) {
    for (int i = 0; i < material->getNumTextures(); i++) {
        const Material::TextureBinding &binding = material->getTextureBindings()[i];
        if (binding.type != Material::TEXTURE_IMAGE ||
            (binding.flags & Material::BINDING_ENABLED) == 0)
            continue;
        int num = post->findTexture(material->getTextureName(i));
        if (num != -1 && post->getTextureType(num) == Material::TEXTURE_IMAGE)
            post->setImageTextureName(num, material->getImageTextureName(i));
    }
    for (int i = 0; i < material->getNumParameters(); i++) {
        int num = post->findParameter(material->getParameterName(i));
        if (num != -1)
            post->setParameterValue(num, material->getParameterValue(i));
    }
}

} // namespace

void RenderRenderer::renderProcedurals(Vector<Material *> &materials) {
    render_procedurals(materials);
}

// A material's expressions, and with them its procedural textures, run once per engine frame
// however many lists name it.
void RenderRenderer::render_procedurals(Vector<Material *> &materials) {
    for (Material *m : materials) {
        if (!m->need_update())
            continue;
        m->update_expressions();
        for (int j = 0; j < m->getTextureBindings().size(); j++) {
            if (!is_procedural(m, j))
                continue;
            Vector<Material *> posts;
            parsePostMaterials(m->getTextureMaterials(j), posts);
            if (posts.size() == 0)
                continue;
            int width = -1;
            int height = -1;
            if (!get_procedural_size(m, posts[0], width, height)) {
                const char *name = m->getName();
                Log::error("RenderRenderer::render_procedurals(): can't find procedural states "
                           "in \"%s\" material\n",
                           name != nullptr ? name : "");
                continue;
            }
            int format = Texture::FORMAT_RGBA16F;
            ProceduralStates first(posts[0]);
            ProceduralStates own(m);
            if (first.format != -1)
                format = get_material_format(posts[0], first.format);
            else if (own.format != -1)
                format = get_material_format(m, own.format);
            render_procedural(m, j, posts, width, height, format);
        }
    }
}

// The first post material's sizes win over the material's own; -1 is unset. 0 when the chain
// names no complete size.
int RenderRenderer::get_procedural_size(Material *m, Material *first, int &width, int &height) {
    ProceduralStates states(first);
    ProceduralStates own(m);
    if (states.width != -1)
        width = get_material_size(first, states.width);
    if (states.height != -1)
        height = get_material_size(first, states.height);
    if (states.size != -1)
        width = height = get_material_size(first, states.size);
    if (width == -1 && own.width != -1)
        width = get_material_size(m, own.width);
    if (height == -1 && own.height != -1)
        height = get_material_size(m, own.height);
    if (width == -1) {
        if (height != -1 || own.size == -1)
            return 0;
        width = height = get_material_size(m, own.size);
    }
    return height != -1;
}

/* The passes alternate between the texture the material showed (while its stamp lasts, so a
 * chain accumulates across frames) and a new one; the last one written stays with the
 * material, stamped, and the other one goes back with the frame.
 */
void RenderRenderer::render_procedural(Material *m, int num, Vector<Material *> &posts, int width,
                                       int height, int format) {
    Texture *black = render->getBlackTexture2D();
    Texture *current = m->getProceduralTexture(num);
    int rendered = render->isProceduralRendered(current);
    Texture *previous = rendered ? current : render->getTextureProcedural(width, height, format);
    Texture *dest = render->getTextureProcedural(width, height, format);
    if (previous == nullptr || dest == nullptr)
        return;
    TextureRender *target = render->getTextureRenderProcedural(dest);
    attach_target(target, 0, dest);
    Vector<RenderNamedTexture> textures;
    textures.append({"color", rendered ? current : black});
    int own = 0;
    for (int l = 0; l < m->getTextureBindings().size(); l++) {
        const char *name = m->getTextureName(l);
        if (!is_procedural(m, l) || strcmp(name, "color") == 0)
            continue;
        if (l == num)
            own = textures.size();
        Texture *texture = m->getProceduralTexture(l);
        textures.append({name, render->isProceduralRendered(texture) ? texture : black});
    }
    textures.append({nullptr, nullptr});
    pushView();
    enable_target(target);
    state->restore();
    Texture *written = nullptr;
    Texture *next = dest;
    for (int k = 0; k < posts.size(); k++) {
        copy_procedural_inputs(m, posts[k]);
        state->clearTextures();
        if (k > 0)
            attach_target(target, 0, next);
        post->renderPostMaterial2D(posts[k], textures.begin());
        flush_target(target);
        written = next;
        textures[0].texture = written;
        textures[own].texture = written;
        next = written == dest ? previous : dest;
    }
    disable_target(target);
    popView();
    m->setProceduralTexture(num, written);
    render->setProceduralRendered(written);
    render->removeProcedural(next);
    render->releaseTextureRender(target);
    render->addProcedurals(1);
}

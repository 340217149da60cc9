// EditorLightMap's direct pass: the world's spot, omni, projected and world lights around the
// object, with nine shadow rays per texel and coloured light through translucent casters.
//
// Light records are made once per bake on the main thread, in the object's space, keyed by the
// light. Distances are measured in world units: d, the light minus the texel, goes through the
// object's upper 3 x 3 before the spot and omni attenuation and the omni axes, so a scaled
// object bakes what the unscaled one at the same place bakes. An omni light's cube image is
// sampled along the light's own axes, from the light towards the texel.

#include "editor/EditorLightMapJob.h"

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/VectorStack.h"
#include "editor/Editor.h"
#include "image/Image.h"
#include "math/BoundSphere.h"
#include "math/Half.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "render/core/Material.h"
#include "world/Light.h"
#include "world/LightOmni.h"
#include "world/LightProj.h"
#include "world/LightSpot.h"
#include "world/LightWorld.h"
#include "world/NodeWorld.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <cstring>

namespace {

struct DirectLight {
    vec4 color;
    vec3 position;
    vec3 axes[3];
    // The light's axes in world space, for distances in world units.
    vec3 world_axes[3];
    vec3 iradius = vec3(1.0f);
    float k;
    vec3 shadow_point;
    float shadow_range = 1.0f;
    mat4 matrix = mat4_identity;
};

using DirectLights = Map<const Node *, DirectLight>;

// 1 / x for a radius; a radius of 0 reaches nothing instead of dividing by zero.
float directInverse(float radius) {
    return radius > 0.0f ? 1.0f / radius : 1e9f;
}

vec3 directColumn(const mat4 &m, int c) {
    return vec3(m.mat[c * 4], m.mat[c * 4 + 1], m.mat[c * 4 + 2]);
}

DirectLight makeDirectLight(const Light *light, const Object *object) {
    DirectLight record;
    record.color = light->getColor() * light->getMultiplier() * light->getDiffuseScale();
    record.color.w = 0.0f;
    mat4 local;
    mul(local, object->getIWorldTransform(), light->getWorldTransform());
    record.position = directColumn(local, 3);
    for (int i = 0; i < 3; i++) {
        record.axes[i] = editorLightMapNormalize(directColumn(local, i));
        record.world_axes[i] = editorLightMapNormalize(directColumn(light->getWorldTransform(), i));
    }
    float attenuation = light->getAttenuation();
    record.k = attenuation < 1e-18f ? 1e9f : 1.0f / std::sqrt(attenuation);
    record.shadow_point = light->getWorldTransform() * light->getShadowOffset();
    mat4 to_light;
    mul(to_light, light->getIWorldTransform(), object->getWorldTransform());
    switch (light->getType()) {
    case Node::LIGHT_SPOT:
        record.iradius.x = directInverse(static_cast<const LightSpot *>(light)->getRadius());
        break;
    case Node::LIGHT_OMNI: {
        const vec3 &radius = static_cast<const LightOmni *>(light)->getRadius();
        record.iradius =
            vec3(directInverse(radius.x), directInverse(radius.y), directInverse(radius.z));
        for (int c = 0; c < 3; c++) {
            for (int r = 0; r < 3; r++)
                record.matrix.mat[c * 4 + r] = to_light.mat[c * 4 + r];
        }
        break;
    }
    case Node::LIGHT_PROJ: {
        const LightProj *proj = static_cast<const LightProj *>(light);
        record.iradius.x = directInverse(proj->getRadius());
        mat4 bias, projected;
        mul(bias, translate(0.5f, 0.5f, 0.5f), scale(-0.5f, -0.5f, 0.5f));
        mul(projected, bias, proj->getProjection());
        mul(record.matrix, projected, to_light);
        break;
    }
    case Node::LIGHT_WORLD:
        record.shadow_range = static_cast<const LightWorld *>(light)->getShadowRange();
        break;
    default:
        break;
    }
    return record;
}

// A sampled pixel as linear floats by the image's format.
vec3 directColor(const Image &image, const Image::Pixel &p) {
    int format = image.getFormat();
    if (format <= Image::IMAGE_FORMAT_RGBA8)
        return vec3(float(p.i[0]), float(p.i[1]), float(p.i[2])) * 0.003921569f;
    if (format <= Image::IMAGE_FORMAT_RGBA16)
        return vec3(float(p.i[0]), float(p.i[1]), float(p.i[2])) * 0.000015259022f;
    if (format <= Image::IMAGE_FORMAT_RGBA16F)
        return vec3(half_to_float(uint16_t(p.i[0])), half_to_float(uint16_t(p.i[1])),
                    half_to_float(uint16_t(p.i[2])));
    if (format <= Image::IMAGE_FORMAT_RGBA32F)
        return vec3(p.f[0], p.f[1], p.f[2]);
    return vec3(0.0f);
}

// A format with fewer than three channels leaves the others zero: as in the shaders, a one-
// channel image colours red only.
vec3 directMultiply(const vec3 &a, const vec3 &b) {
    return vec3(a.x * b.x, a.y * b.y, a.z * b.z);
}

vec3 directInterpolate(const vec3 &a, const vec3 &b, const vec3 &c, float u, float v) {
    return a + (b - a) * u + (c - a) * v;
}

// The images of one state, decoded once per file name and blur.
class DirectImages {
public:
    DirectImages() = default;
    DirectImages(const DirectImages &) = delete;
    DirectImages &operator=(const DirectImages &) = delete;
    ~DirectImages() {
        for (Entry &entry : entries)
            delete entry.image;
    }

    // Null for an empty name or a file that does not load.
    const Image *get(const char *name, int blur) {
        if (name == nullptr || name[0] == '\0')
            return nullptr;
        for (const Entry &entry : entries) {
            if (entry.blur == blur && strcmp(entry.name.get(), name) == 0)
                return entry.image;
        }
        Image *image = new Image();
        if (!image->load(name)) {
            delete image;
            image = nullptr;
        } else {
            if (image->isCombinedFormat())
                image->decombine();
            if (image->isCompressedFormat())
                image->decompress();
            if (blur != 0)
                image->blur(blur);
        }
        entries.append({String(name), blur, image});
        return image;
    }

private:
    struct Entry {
        String name;
        int blur;
        Image *image;
    };
    Vector<Entry> entries;
};

// What a light's shadow and translucency tests read: the light and which of the surface flags
// and material options a caster needs.
struct DirectCaster {
    const Light *light;
    int world;
};

class EditorLightMapDirectRender : public EditorLightMapState {
public:
    void shade(const EditorLightMapTexel &texel, const EditorLightMapVertex *const *v);

    const DirectLights *lights = nullptr;
    int blur = 0;

private:
    // 1 when the hit surface of a caster stops the light, 2 when it colours it, 0 when the light
    // passes it.
    int cast(const DirectCaster &caster, ObjectBase *hit, int surface, const vec3 &ray,
             const vec3 &normal) const;
    float visibility(const DirectCaster &caster, const Vector<Node *> &near, const vec3 &start,
                     const vec3 &hx, const vec3 &hy, const vec3 &end) const;
    vec3 transmission(const DirectCaster &caster, const Vector<Node *> &near, const vec3 &start,
                      const vec3 &end);
    // The shadow and translucency factor of the light on the terms.
    void shadow(const DirectCaster &caster, const vec3 &start, const vec3 &hx, const vec3 &hy,
                const vec3 &end, vec3 *terms);

    DirectImages images;
};

int EditorLightMapDirectRender::cast(const DirectCaster &caster, ObjectBase *hit, int surface,
                                     const vec3 &ray, const vec3 &normal) const {
    const Object *object = dynamic_cast<const Object *>(hit);
    if (object == nullptr)
        return 0;
    int flag = caster.world ? object->getCastWorldShadow(surface) : object->getCastShadow(surface);
    if (!flag || (object->getLightMask(surface) & caster.light->getLightMask()) == 0)
        return 0;
    const Material *material = object->getMaterial(surface);
    if (material == nullptr)
        return 0;
    int option = caster.world ? Material::OPTION_CAST_WORLD_SHADOW : Material::OPTION_CAST_SHADOW;
    if (!material->getOption(option))
        return 0;
    if (!material->getOption(Material::OPTION_TWO_SIDED) && dot(ray, normal) <= 0.0f)
        return 0;
    return material->getOption(Material::OPTION_CAST_TRANSLUCENT) ? 2 : 1;
}

// Each ray goes on past the hits that do not stop the light, until one does or nothing is left.
// The rays ask the objects near the texel's ray alone: the index is walked once a light.
float EditorLightMapDirectRender::visibility(const DirectCaster &caster, const Vector<Node *> &near,
                                             const vec3 &start, const vec3 &hx, const vec3 &hy,
                                             const vec3 &end) const {
    int blocked = 0;
    for (int i = -1; i <= 1; i++) {
        for (int j = -1; j <= 1; j++) {
            vec3 p0 = start + hy * float(i) + hx * float(j);
            vec3 ray = end - p0;
            vec3 step = editorLightMapNormalize(ray) * 0.001f;
            while (length(end - p0) >= 1e-6f) {
                vec3 point, normal;
                int surface = -1;
                ObjectBase *hit = WorldQueries::getIntersection(near, p0, end, -1, &point, &normal,
                                                                nullptr, &surface);
                if (hit == nullptr)
                    break;
                if (cast(caster, hit, surface, ray, normal) == 1) {
                    blocked++;
                    break;
                }
                p0 = point + step;
                if (dot(end - p0, ray) <= 0.0f)
                    break;
            }
        }
    }
    return 1.0f - float(blocked) * 0.11111111f;
}

vec3 EditorLightMapDirectRender::transmission(const DirectCaster &caster,
                                              const Vector<Node *> &near, const vec3 &start,
                                              const vec3 &end) {
    vec3 ret(1.0f);
    vec3 p0 = start;
    vec3 ray = end - start;
    vec3 step = editorLightMapNormalize(ray) * 0.001f;
    while (length(end - p0) >= 1e-6f) {
        vec3 point, normal;
        vec4 texcoord;
        int surface = -1;
        ObjectBase *hit =
            WorldQueries::getIntersection(near, p0, end, -1, &point, &normal, &texcoord, &surface);
        if (hit == nullptr)
            break;
        if (cast(caster, hit, surface, ray, normal) == 2) {
            const Material *material = hit->getMaterial(surface);
            int texture = material->findTexture("diffuse");
            if (texture != -1 && material->getTextureType(texture) == Material::TEXTURE_IMAGE) {
                const Image *image = images.get(material->getImageTextureName(texture), blur);
                if (image != nullptr && image->getType() == Image::IMAGE_2D)
                    ret = directMultiply(ret,
                                         directColor(*image, image->get2D(texcoord.x, texcoord.y)));
            }
            int parameter = material->findParameter("color_scale");
            if (parameter != -1 &&
                material->getParameterType(parameter) == Material::PARAMETER_COLOR) {
                const vec4 &scale = material->getParameterValue(parameter);
                ret = directMultiply(ret, vec3(scale.x, scale.y, scale.z));
            }
        }
        p0 = point + step;
        if (dot(end - p0, ray) <= 0.0f)
            break;
    }
    return ret;
}

void EditorLightMapDirectRender::shadow(const DirectCaster &caster, const vec3 &start,
                                        const vec3 &hx, const vec3 &hy, const vec3 &end,
                                        vec3 *terms) {
    // Every ray of the texel lies within |hx| + |hy| of the one from its centre.
    VectorStack<Node *, 256> near;
    if (const WorldSpatial *spatial = WorldSpatial::get())
        spatial->getIntersectionNodes(start, end, length(hx) + length(hy) + 1e-4f, near);
    float ambient = caster.light->getShadowAmbient();
    float factor = editorLightMapSaturate(ambient + visibility(caster, near, start, hx, hy, end));
    for (int i = 0; i < 4; i++)
        terms[i] = terms[i] * factor;
    if (factor <= 1e-6f || !caster.light->getTranslucent() ||
        !material->getOption(Material::OPTION_RECEIVE_TRANSLUCENT))
        return;
    vec3 t = transmission(caster, near, start, end);
    vec3 pass(editorLightMapSaturate(ambient + t.x), editorLightMapSaturate(ambient + t.y),
              editorLightMapSaturate(ambient + t.z));
    for (int i = 0; i < 4; i++)
        terms[i] = directMultiply(terms[i], pass);
}

void EditorLightMapDirectRender::shade(const EditorLightMapTexel &texel,
                                       const EditorLightMapVertex *const *v) {
    const EditorLightMapVertex &a = *v[0], &b = *v[1], &c = *v[2];
    float u = texel.c, w = texel.e;
    vec3 position = directInterpolate(a.position, b.position, c.position, u, w);
    vec3 directions[4] = {
        editorLightMapNormalize(directInterpolate(a.normal, b.normal, c.normal, u, w)),
        editorLightMapNormalize(directInterpolate(a.basis[0], b.basis[0], c.basis[0], u, w)),
        editorLightMapNormalize(directInterpolate(a.basis[1], b.basis[1], c.basis[1], u, w)),
        editorLightMapNormalize(directInterpolate(a.basis[2], b.basis[2], c.basis[2], u, w)),
    };
    vec3 world_point = transform * (position + directions[0] * 0.001f);
    // Half a texel each way in world space, for the grid of shadow rays.
    vec3 e1 = b.position - a.position, e2 = c.position - a.position;
    vec3 hx, hy;
    mul3(hx, rotation, (e1 * texel.dc_dx + e2 * texel.de_dx) * 0.5f);
    mul3(hy, rotation, (e1 * texel.dc_dy + e2 * texel.de_dy) * 0.5f);

    VectorStack<Node *, 128> found;
    WorldQueries(WorldSpatial::get()).getIntersectionLights(BoundSphere(world_point, 1e-6f), found);
    int material_mask = material->getLightMask();
    int surface_mask = object->getLightMask(surface);
    vec3 sums[4] = {vec3(0.0f), vec3(0.0f), vec3(0.0f), vec3(0.0f)};
    for (Node *node : found) {
        const Light *light = static_cast<const Light *>(node);
        int mask = light->getLightMask();
        if ((mask & material_mask) == 0 || (mask & surface_mask) == 0)
            continue;
        const DirectLights::Node *entry = lights->find(node);
        if (entry == nullptr)
            continue;
        const DirectLight &record = entry->data;
        vec3 d = record.position - position;
        vec3 L = editorLightMapNormalize(d);
        vec3 dw;
        mul3(dw, rotation, d);
        float k = record.k, attenuation = 1.0f;
        vec3 tint(1.0f);
        int type = light->getType();
        if (type == Node::LIGHT_SPOT || type == Node::LIGHT_PROJ) {
            float r = record.iradius.x * k;
            attenuation = editorLightMapSaturate(k * k - dot(dw, dw) * r * r);
            attenuation *= attenuation;
        } else if (type == Node::LIGHT_OMNI) {
            vec3 scaled =
                (record.world_axes[0] * (dot(dw, record.world_axes[0]) * record.iradius.x) +
                 record.world_axes[1] * (dot(dw, record.world_axes[1]) * record.iradius.y) +
                 record.world_axes[2] * (dot(dw, record.world_axes[2]) * record.iradius.z)) *
                k;
            attenuation = editorLightMapSaturate(k * k - dot(scaled, scaled));
            attenuation *= attenuation;
        } else if (type == Node::LIGHT_WORLD) {
            L = record.axes[2];
        } else {
            continue;
        }
        if (attenuation < 1e-6f)
            continue;
        if (type == Node::LIGHT_OMNI) {
            const Image *image =
                images.get(static_cast<const LightOmni *>(light)->getImageTextureName(), 0);
            if (image != nullptr && image->getType() == Image::IMAGE_CUBE) {
                vec3 direction;
                mul3(direction, record.matrix, -d);
                tint = directColor(*image, image->getCube(direction));
            }
        } else if (type == Node::LIGHT_PROJ) {
            vec4 p = record.matrix * vec4(position, 1.0f);
            float s = p.x / p.w, t = p.y / p.w;
            if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f) || p.z < 0.0f)
                continue;
            const Image *image =
                images.get(static_cast<const LightProj *>(light)->getImageTextureName(), 0);
            if (image != nullptr && image->getType() == Image::IMAGE_2D)
                tint = directColor(*image, image->get2D(s, t));
        }
        vec3 color = directMultiply(vec3(record.color.x, record.color.y, record.color.z), tint) *
                     attenuation;
        vec3 terms[4];
        for (int i = 0; i < 4; i++)
            terms[i] = color * editorLightMapSaturate(dot(L, directions[i]));
        if (type == Node::LIGHT_WORLD) {
            if (light->getShadow() && object->getReceiveWorldShadow(surface) &&
                material->getOption(Material::OPTION_RECEIVE_WORLD_SHADOW))
                shadow({light, 1}, world_point, hx, hy,
                       transform * (position + record.axes[2] * record.shadow_range), terms);
        } else if (type != Node::LIGHT_SPOT && light->getShadow() &&
                   object->getReceiveShadow(surface) &&
                   material->getOption(Material::OPTION_RECEIVE_SHADOW)) {
            shadow({light, 0}, world_point, hx, hy, record.shadow_point, terms);
        }
        for (int i = 0; i < 4; i++)
            sums[i] = sums[i] + terms[i];
    }
    frame->write(texel.x, texel.y, sums);
}

} // namespace

int EditorLightMap::renderDirect(Object *object, const Vector<int> &surfaces, int blur, int width,
                                 int height, Image &image) {
    DirectLights lights;
    VectorStack<Node *, 128> nodes;
    if (NodeWorld *world = NodeWorld::get())
        world->addUpdateNodesInBox(object->getWorldBoundBox(), nodes);
    for (Node *node : nodes) {
        int type = node->getType();
        if (type >= Node::LIGHT_PROB && type <= Node::LIGHT_WORLD && lights.find(node) == nullptr)
            lights.append(node)->data = makeDirectLight(static_cast<Light *>(node), object);
    }
    if (!editorLightMapCreate(object, width, height, image))
        return 1;
    EditorLightMapFrame frame(image, width / 2, height / 2);
    EditorLightMapDirectRender states[8];
    for (EditorLightMapDirectRender &state : states) {
        state.frame = &frame;
        state.lights = &lights;
        state.blur = blur;
    }
    editorLightMapRun(object, surfaces, frame, states);
    return 1;
}

int Editor::renderLightMapDirect(Object *object, const Vector<int> &surfaces, int blur, int width,
                                 int height, Image &image) {
    if (!EditorLightMap::checkArguments("renderLightMapDirect", object, surfaces, width, height))
        return 0;
    EditorLightMap light_map;
    return light_map.renderDirect(object, surfaces, blur, width, height, image);
}

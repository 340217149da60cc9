// EditorLightMap: what the passes share: the vertex records and their basis, the surfaces'
// triangles, the coverage of a bake and the tiles it writes.

#include "editor/EditorLightMapJob.h"

#include "corelib/Log.h"
#include "math/Half.h"
#include "objects/Object.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "render/resources/Mesh.h"

#include <algorithm>

namespace {

// The half of 1.0: the alpha of a covered texel.
constexpr int LIGHTMAP_ONE = 0x3C00;

} // namespace

/******************************************************************************\
*
* Arguments
*
\******************************************************************************/

int EditorLightMap::checkArguments(const char *function, const Object *object,
                                   const Vector<int> &surfaces, int width, int height) {
    if (object == nullptr) {
        Log::error("Editor::%s(): object is NULL\n", function);
        return 0;
    }
    for (int surface : surfaces) {
        if (surface < 0 || surface >= object->getNumSurfaces()) {
            Log::error("Editor::%s(): bad surface number %d\n", function, surface);
            return 0;
        }
    }
    if (width < 2 || height < 2 || width > MAX_SIZE || height > MAX_SIZE) {
        Log::error("Editor::%s(): bad image size %dx%d\n", function, width, height);
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* Vertex records
*
\******************************************************************************/

EditorLightMapVertex EditorLightMap::makeVertex(const vec3 &position, const vec3 &normal,
                                                const vec4 &tangent, float s, float t,
                                                int tile_width, int tile_height) {
    EditorLightMapVertex v;
    v.x = s * float(tile_width) - 0.5f;
    v.y = t * float(tile_height) - 0.5f;
    v.position = position;
    vec3 n = editorLightMapNormalize(normal);
    vec3 tan = editorLightMapNormalize(vec3(tangent.x, tangent.y, tangent.z));
    vec3 bin = editorLightMapNormalize(cross(n, tan) * tangent.w);
    v.normal = n;
    v.tangent = tan;
    v.binormal = bin;
    v.basis[0] = tan * 0.816496f + n * 0.57735f;
    v.basis[1] = tan * -0.408248f + bin * 0.707106f + n * 0.57735f;
    v.basis[2] = tan * -0.408248f - bin * 0.707106f + n * 0.57735f;
    return v;
}

/******************************************************************************\
*
* Triangles
*
\******************************************************************************/

EditorLightMapTriangles::EditorLightMapTriangles(Object *object, int surface, int tile_width,
                                                 int tile_height)
    : surface(surface), tile_width(tile_width), tile_height(tile_height) {
    if (ObjectMesh *static_mesh = dynamic_cast<ObjectMesh *>(object)) {
        mesh = static_mesh->getMesh();
        if (mesh != nullptr && surface < mesh->getNumSurfaces())
            num = mesh->getNumSurfaceTriangles(surface);
    } else if (const ObjectMeshDynamic *d = dynamic_cast<const ObjectMeshDynamic *>(object)) {
        if (d->getSurfaceMode(surface) != ObjectMeshDynamic::MODE_TRIANGLES)
            return;
        const MeshDynamic *data = d->getMeshDynamic();
        int count = data->getNumIndices();
        int begin = std::clamp(d->getSurfaceBegin(surface), 0, count);
        int end = std::clamp(d->getSurfaceEnd(surface), begin, count);
        dynamic = d;
        indices = data->getIndices() + begin;
        num = (end - begin) / 3;
    }
}

int EditorLightMapTriangles::get(int t, EditorLightMapVertex *corners) const {
    if (mesh != nullptr) {
        const MeshSurface &s = mesh->getSurface(surface);
        const MeshTriangle &triangle = mesh->getSurfaceTriangles(surface)[t];
        for (int k = 0; k < 3; k++) {
            const MeshVertex &v = s.vertex[triangle.vertex[k]];
            corners[k] = EditorLightMap::makeVertex(v.position, v.normal, v.tangent, v.texcoord.z,
                                                    v.texcoord.w, tile_width, tile_height);
        }
        return 1;
    }
    int num_vertex = dynamic->getNumVertex();
    for (int k = 0; k < 3; k++) {
        int index = indices[t * 3 + k];
        if (index >= num_vertex)
            return 0;
        const ObjectMeshDynamic::Vertex &v = dynamic->getVertexData(index);
        corners[k] =
            EditorLightMap::makeVertex(v.xyz, vec3(v.normal.x, v.normal.y, v.normal.z), v.tangent,
                                       v.texcoord.z, v.texcoord.w, tile_width, tile_height);
    }
    return 1;
}

void EditorLightMapTriangles::prepare(Object *object, const Vector<int> &surfaces) {
    ObjectMesh *static_mesh = dynamic_cast<ObjectMesh *>(object);
    Mesh *mesh = static_mesh != nullptr ? static_mesh->getMesh() : nullptr;
    for (int i = 0; mesh != nullptr && i < surfaces.size(); i++) {
        if (surfaces[i] < mesh->getNumSurfaces())
            mesh->getNumSurfaceTriangles(surfaces[i]);
    }
}

int editorLightMapCreate(const Object *object, int width, int height, Image &image) {
    image.create2D(width, height, Image::IMAGE_FORMAT_RGBA16F, 1, 1, 1);
    return dynamic_cast<const ObjectMesh *>(object) != nullptr ||
           dynamic_cast<const ObjectMeshDynamic *>(object) != nullptr;
}

/******************************************************************************\
*
* States and frames
*
\******************************************************************************/

void EditorLightMapState::setSurface(Object *baked, int num) {
    object = baked;
    surface = num;
    material = baked->getMaterial(num);
    transform = baked->getWorldTransform();
    rotation = mat4_identity;
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++)
            rotation.mat[c * 4 + r] = transform.mat[c * 4 + r];
    }
}

EditorLightMapFrame::EditorLightMapFrame(Image &image, int tile_width, int tile_height)
    : image(image), tile_width(tile_width), tile_height(tile_height) {
    owners.resize(tile_width * tile_height);
    std::fill(owners.begin(), owners.end(), -1);
}

// Bake order only grows within a part, but parts meet on shared texels: the largest wins
// whatever the threads' order.
void EditorLightMapFrame::claim(int x, int y, int order) {
    std::atomic_ref<int> owner(owners[y * tile_width + x]);
    int current = owner.load(std::memory_order_relaxed);
    while (current < order &&
           !owner.compare_exchange_weak(current, order, std::memory_order_relaxed))
        ;
}

void EditorLightMapFrame::write(int x, int y, const vec3 *colors) const {
    const int origins[4][2] = {
        {0, 0}, {tile_width, 0}, {0, tile_height}, {tile_width, tile_height}};
    for (int i = 0; i < 4; i++) {
        const vec3 &c = colors[i];
        image.set2D(x + origins[i][0], y + origins[i][1],
                    Image::Pixel(int(float_to_half(c.x)), int(float_to_half(c.y)),
                                 int(float_to_half(c.z)), LIGHTMAP_ONE));
    }
}

/* What the light-map passes share (editor/EditorLightMap.h): the per-part state base, the
 * frame of one bake (its tiles, its coverage and its output), the surfaces' triangles as
 * vertex records, and the job of 8 parts that runs a pass's shading over them.
 *
 * A pass's state class derives from EditorLightMapState and adds what its shading reads, with
 * void shade(const EditorLightMapTexel &, const EditorLightMapVertex *const *corners). The job
 * runs twice: covering, each texel keeps the bake-order number of the last triangle over it;
 * shading, a texel is shaded only from that triangle.
 *
 * Rules of use: internal to the editor's light-map sources; the states are the job's, one a
 * part, and the frame is shared by all of them and only read while shading.
 */

#pragma once

#include "corelib/CPUShader.h"
#include "corelib/Vector.h"
#include "editor/EditorLightMap.h"
#include "image/Image.h"
#include "math/Mat4.h"
#include "math/MathConstants.h"

#include <cmath>

class Material;
class Mesh;
class ObjectMeshDynamic;

// One bake: the tile size, the last triangle (bake-order number) over each texel, -1 for none.
class EditorLightMapFrame {
public:
    EditorLightMapFrame(Image &image, int tile_width, int tile_height);

    // Keeps the larger of the texel's number and this one; any thread.
    void claim(int x, int y, int order);
    int isOwner(int x, int y, int order) const { return owners[y * tile_width + x] == order; }
    // The four colours of a shaded texel into the four tiles, alpha 1.
    void write(int x, int y, const vec3 *colors) const;

    Image &image;
    const int tile_width;
    const int tile_height;
    int covering = 1;

private:
    Vector<int> owners;
};

class EditorLightMapState {
public:
    // The object's surface with its material and the object's world transform.
    void setSurface(Object *baked, int num);

    Object *object = nullptr;
    int surface = -1;
    Material *material = nullptr;
    mat4 transform = mat4_identity;
    // The upper 3 x 3 of the transform, the rest identity.
    mat4 rotation = mat4_identity;
    EditorLightMapFrame *frame = nullptr;
};

// The triangles of one surface as the bake reads them.
class EditorLightMapTriangles {
public:
    EditorLightMapTriangles(Object *object, int surface, int tile_width, int tile_height);

    int size() const { return num; }
    // The corners of triangle t; 0 for a dynamic triangle naming a vertex past the count.
    int get(int t, EditorLightMapVertex *corners) const;
    // Builds the triangle records a static mesh makes on first use, before the parts read them.
    static void prepare(Object *object, const Vector<int> &surfaces);

private:
    Mesh *mesh = nullptr;
    const ObjectMeshDynamic *dynamic = nullptr;
    const unsigned short *indices = nullptr;
    int surface = 0;
    int num = 0;
    int tile_width;
    int tile_height;
};

// Part p of num: the runs of LIGHT_MAP_RUN triangles numbered p, p + num, p + 2 num ... of each
// surface, so that every part takes its share of every region of the surface, however unevenly
// the shading's cost spreads over it.
constexpr int LIGHT_MAP_RUN = 4;

template <class State>
void editorLightMapPart(int part, int num, Object *object, const int *surfaces, int num_surfaces,
                        int tile_width, int tile_height, State *states) {
    State &state = states[part];
    EditorLightMapFrame &frame = *state.frame;
    int base = 0;
    for (int i = 0; i < num_surfaces; i++) {
        state.setSurface(object, surfaces[i]);
        EditorLightMapTriangles triangles(object, surfaces[i], tile_width, tile_height);
        int n = state.material != nullptr ? triangles.size() : 0;
        for (int first = part * LIGHT_MAP_RUN; first < n; first += num * LIGHT_MAP_RUN) {
            int end = n < first + LIGHT_MAP_RUN ? n : first + LIGHT_MAP_RUN;
            for (int t = first; t < end; t++) {
                EditorLightMapVertex corners[3];
                if (!triangles.get(t, corners))
                    continue;
                int order = base + t;
                EditorLightMap::rasterize(
                    corners[0], corners[1], corners[2], tile_width, tile_height,
                    [&](const EditorLightMapTexel &texel, const EditorLightMapVertex *const *v) {
                        if (frame.covering)
                            frame.claim(texel.x, texel.y, order);
                        else if (frame.isOwner(texel.x, texel.y, order))
                            state.shade(texel, v);
                    });
            }
        }
        base += n;
    }
}

// The image of a bake made anew, zero; 0 when the object is of a kind that bakes nothing.
int editorLightMapCreate(const Object *object, int width, int height, Image &image);

// The job covering and shading with the eight states.
template <class State>
void editorLightMapRun(Object *object, const Vector<int> &surfaces, EditorLightMapFrame &frame,
                       State *states) {
    EditorLightMapTriangles::prepare(object, surfaces);
    using Part = decltype(&editorLightMapPart<State>);
    CPUShader6<Part, Object *, const int *, int, int, int, State *> job(&editorLightMapPart<State>);
    for (int pass = 0; pass < 2; pass++) {
        frame.covering = pass == 0;
        job.setArgument(0, object);
        job.setArgument(1, surfaces.get());
        job.setArgument(2, surfaces.size());
        job.setArgument(3, frame.tile_width);
        job.setArgument(4, frame.tile_height);
        job.setArgument(5, states);
        job.runSync(8, 0);
    }
}

// The light-map helpers of the passes: the guarded normalisation and saturate.
inline vec3 editorLightMapNormalize(const vec3 &v) {
    float length2 = dot(v, v);
    return v * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
}

inline float editorLightMapSaturate(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

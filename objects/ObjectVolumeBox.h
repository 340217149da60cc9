/* ObjectVolumeBox: a box-shaped volume effect (type 38) with one surface, "volume".
 *
 * The box spans -size/2 .. size/2 about the object's origin. Its material's shader receives,
 * for every covered pixel, the point where the view ray enters the box and the point where it
 * leaves it: every frame the object writes view-space polygons into the box volumes' shared
 * mesh that cover the box's screen area exactly once, each vertex carrying its
 * position, entry point and exit point, split so that inside each polygon the exit points lie
 * on one face of the box and both interpolate linearly. From outside the polygons lie on the
 * one to three visible faces (20 or 26 vertices); from inside (the camera within 4 x znear of
 * the box) they are the inner faces clipped before the far plane plus a cap over the cut,
 * entry point the eye, and they draw with the depth test passing always except in the
 * wireframe pass.
 *
 * Rules of use:
 * - Size components are held within [0, NODE_BOX_SIZE_MAX] and stored as set (setSize refuses
 *   one that is not finite); what divides by them uses at least
 *   1e-6, so a flat box gives finite shader parameters.
 * - buildGeometry is the geometry alone (view-space corners in BoundBox::getPoints order);
 *   render adds the fade, the shader parameters and the draw. Main thread only.
 */

#pragma once

#include "corelib/Vector.h"
#include "objects/ObjectVolume.h"

class ObjectVolumeBox : public ObjectVolume {
public:
    // One vertex of the drawn polygons, all in view space.
    struct Vertex {
        vec3 position;
        vec3 entry;
        vec3 exit;
    };

    // What the shader receives, all in view space: the bottom face's plane, the size over its
    // largest component, the map from view space to box texture coordinates in [0, 1] and the
    // squared fade.
    struct Parameters {
        vec4 plane;
        vec3 scale;
        mat4 texcoord;
        float fade;
    };

    // The polygons as triangles over their vertices.
    struct Geometry {
        Vector<Vertex> vertices;
        Vector<unsigned short> indices;
    };

    ObjectVolumeBox();
    explicit ObjectVolumeBox(const vec3 &size);

    Node *clone() const override;

    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }

    int getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) override;

    RenderSurface *render(int pass, RenderSurface *surface) override;

    // Whether the object-space point counts as inside for a projection's znear.
    int isInside(const vec3 &point, float znear) const;
    // The polygons for view-space corners: from inside, clipped at -0.99 x zfar.
    static void buildGeometry(const vec3 (&points)[8], const vec3 &size, int inside, float zfar,
                              Geometry &geometry);
    // modelview: the view times the object's world transform.
    static Parameters getParameters(const mat4 &modelview, const vec3 &size, float fade);

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    void apply_size(const vec3 &size);

    vec3 size = vec3(1.0f);
};

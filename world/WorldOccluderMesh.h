/* WorldOccluderMesh: a triangle soup that hides what lies behind it (type 14).
 *
 * The occluder keeps its own positions and 16-bit indices, three per triangle, in the node's
 * space; it comes from a mesh file (the distinct positions of all its surfaces) or from the
 * "vertex" and "indices" children of its element, and keeps no link to the file. Like the box
 * occluder it is never drawn: renderOccluder sends every triangle, unculled, to the renderer's
 * occlusion buffer, in the node's space through the buffer's transform.
 *
 * Rules of use:
 * - At most MAX_VERTICES positions, so that every index fits in 16 bits; a mesh file with more
 *   is refused and leaves the occluder empty.
 * - Elements and saved states are outside input: counts above the limit or beyond what the
 *   record can hold, indices that name no position and positions that are not finite refuse
 *   the record with a logged error and leave the occluder as it was. An array text that holds
 *   fewer numbers than its count announces is logged by the array reader and the missing
 *   values are zero.
 * - renderOccluder resets the buffer's transform to the identity when it is done.
 */

#pragma once

#include "render/resources/MeshPositions.h"
#include "world/Node.h"

class Occluder;

class WorldOccluderMesh : public Node {
public:
    static constexpr int MAX_VERTICES = MESH_POSITIONS_MAX;

    WorldOccluderMesh();
    // Loads the mesh file; a failure is logged and leaves the occluder empty.
    explicit WorldOccluderMesh(const char *name);
    ~WorldOccluderMesh() override;

    void setDistance(float distance);
    float getDistance() const { return distance; }

    // Mesh files: 1, or 0 after a logged error.
    int load(const char *name);
    int save(const char *name) const;

    int getNumVertices() const { return vertices.size(); }
    const vec3 *getVertices() const { return vertices.get(); }
    int getNumIndices() const { return indices.size(); }
    const unsigned short *getIndices() const { return indices.get(); }

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }

    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void renderOccluder(const mat4 &modelview, Occluder *occluder) const;

private:
    int load_vertices(const Xml *xml, Vector<vec3> &loaded) const;
    int load_indices(const Xml *xml, Vector<unsigned short> &loaded) const;
    // 1 when every position is finite and every index names one, else 0 after the message.
    static int check_geometry(const Vector<vec3> &points, const Vector<unsigned short> &list,
                              const char *function);
    void set_geometry(Vector<vec3> &points, Vector<unsigned short> &list);

    float distance = 1e9f;
    Vector<vec3> vertices;
    Vector<unsigned short> indices;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};

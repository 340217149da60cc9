/* GLMeshSkinnedFeedback: the OpenGL skinned mesh that skins on the GPU ahead of drawing. A
 * small program transforms every vertex of a surface for each animation instance and writes
 * the result by transform feedback into a slot of a feedback buffer; the surface is then drawn
 * from that copy, so any material draws it with the static mesh's four attributes: position
 * x, y and the normal with position z and the tangent from the copy (40 bytes a vertex), the
 * texture coordinates from the bind-pose buffer.
 *
 * A feedback buffer holds 16 copies of its surface. Every slot carries the frame stamp of the
 * copy in it: an instance is skinned at most once per stamp however many passes draw it, and a
 * new stamp frees every slot for reuse. Buffers only grow while the mesh lives.
 *
 * Two programs, one per bone encoding, are shared by every object and live as long as one
 * does; after a context loss the next skinning pass makes them again.
 *
 * Rules of use: those of GLMeshSkinned. Skin a surface's instances before drawing them in a
 * frame: an instance never skinned draws nothing, one skinned in an earlier frame draws
 * whatever copy its slot holds. skinSurface removes the instances already skinned under the
 * stamp from the caller's list.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"
#include "render/gl/GLMeshSkinned.h"

#include <memory>
#include <vector>

class GLShader;

class GLMeshSkinnedFeedback : public GLMeshSkinned {
public:
    // Copies per feedback buffer, and bytes per skinned vertex.
    static constexpr int NUM_SLOTS = 16;
    static constexpr int FEEDBACK_VERTEX_SIZE = 40;

    GLMeshSkinnedFeedback();
    ~GLMeshSkinnedFeedback() override;

    void clear() override;
    void destroy() override;

    // Returns the number of vertices skinned.
    int skinSurface(int frame, int surface, int *instances, int num) override;
    int skinSurface(int frame, int surface, int instance) override;

    void bind() override;
    int renderSurface(int surface, int instance) override;
    // One instance whatever num: every copy is an instance of its own.
    int renderInstancedSurface(int num, int surface, int instance) override;

    size_t getMemoryUsage() const override;

    // The feedback buffer holding the instance's last copy of the surface, at offset; 0 when
    // the instance was never skinned.
    unsigned int getCopy(int surface, int instance, size_t &offset) const;

    // The OpenGL program of each encoding while the shared programs exist, else 0.
    static unsigned int getProgramID(int dual_quaternions);

protected:
    int add_surface(MeshSkinnedSurface &s) override;
    int index_base(int base_vertex) const override;
    void set_attributes() override;

private:
    struct Slot {
        int buffer = 0;
        size_t offset = 0; // bytes
        int frame = -1;
    };

    struct FeedbackBuffer {
        unsigned int buffer = 0;
        int frames[NUM_SLOTS];
    };

    struct FeedbackSurface {
        Map<int, Slot> instances;
        Vector<FeedbackBuffer> buffers;
    };

    // 0 when the instance is already skinned under this stamp.
    int take_slot(int frame, int surface, int instance);
    void add_buffer(FeedbackSurface &f, int num_vertex);
    void skin_instances(int surface, const int *instances, int num);
    const vec4 *surface_bones(int surface, int instance);
    int point_copy(int surface, int instance);
    void delete_buffers();
    static void create_programs();

    std::vector<std::unique_ptr<FeedbackSurface>> feedback;
    int reported_bones = 0;

    static int num_objects;
    static GLShader *programs[2];
};

/* D3D11MeshSkinnedCompute: the skinned mesh skinned once per frame and instance by a compute
 * program that writes the skinned vertices through an unordered-access view, several
 * instances per dispatch; every later draw of the instance in that frame (all passes) reads
 * them as a vertex buffer in the packed static mesh layout.
 *
 * The index buffer is D3D11MeshSkinned's; there is no static vertex buffer. Each surface has a
 * structured buffer of its 88-byte source vertices (position; the bone indices as integers,
 * twice each bone's place in the surface's bone list; weights; texture coordinates; normal;
 * tangent), a structured bone buffer with room for the rows of 32 instances, and output
 * buffers of 32 instance slots of 32-byte vertices (position x, y as floats; in half floats
 * the texture coordinates, normal and position z, tangent), raw views of buffers also bound as
 * vertex buffers. A slot is free when the frame that last used it is not the current one, so
 * the buffers grow only with the most instances skinned in one frame.
 *
 * Skinning walks the instances in runs of adjacent slots of one output buffer: one bone upload
 * and one Dispatch per run, groups of 256 threads along x covering the surface's vertices and
 * the run's instances along y. The programs (quaternion and dual quaternion; at feature level
 * 11.0 with the shader-model 5 half conversion, below it with an integer one, precompiled) and
 * the drawing layout belong to the class, made on first use and released with the last object
 * or by destroy. Skinning leaves the compute stage without program or unordered-access view.
 *
 * Rules of use: as D3D11MeshSkinned; skin an instance in a frame before drawing it, between
 * bind and unbind after enable. An instance never skinned draws nothing.
 */

#pragma once

#include "render/d3d11/D3D11MeshSkinned.h"
#include "render/d3d11/D3D11SkinnedSlots.h"

#include <atomic>
#include <memory>
#include <vector>

class D3D11Buffer;
class D3D11Shader;

class D3D11MeshSkinnedCompute : public D3D11MeshSkinned {
public:
    D3D11MeshSkinnedCompute();
    ~D3D11MeshSkinnedCompute() override;

    void clear() override;
    void destroy() override;
    void create() override;

    // 1 when the surface could be skinned; instances skinned earlier in the frame are skipped.
    int skinSurface(int frame, int surface, int *instances, int num) override;
    int skinSurface(int frame, int surface, int instance) override;

    void bind() override;
    void enable() override;

    int renderSurface(int surface, int instance) override;
    // One instance: each instance has its own skinned vertices.
    int renderInstancedSurface(int num, int surface, int instance) override;

    size_t getMemoryUsage() const override;

    // The instance's skinned vertices in the frame it was last skinned, at offset; null when
    // it never was.
    D3D11Buffer *getOutput(int surface, int instance, unsigned int &offset) const;
    int getNumOutputs(int surface) const;

    static constexpr int SOURCE_VERTEX_SIZE = 88;
    static constexpr int OUTPUT_VERTEX_SIZE = 32;
    static constexpr int SLOTS = 32;
    static constexpr int GROUP_SIZE = 256;

protected:
    int add_surface(MeshSkinnedSurface &s) override;

private:
    struct ComputeSurface {
        std::unique_ptr<D3D11Buffer> bones;
        std::unique_ptr<D3D11Buffer> vertices;
        std::vector<std::unique_ptr<D3D11Buffer>> outputs;
        D3D11SkinnedSlots slots{SLOTS};
    };

    static void create_class_objects();
    static void release_class_objects();
    int create_inputs(int surface);
    int find_slot(int frame, int surface, int instance);
    void skin_instances(int surface, const std::vector<int> &instances);
    void skin_run(int surface, const int *instances, int num);
    int draw(int surface, int instance, int instanced);

    static D3D11Shader *programs[2];
    static ID3D11InputLayout *draw_layout;
    // Meshes are made by the resource caches' resolves, which may run on any thread.
    static std::atomic<int> num_live;

    std::vector<std::unique_ptr<ComputeSurface>> computes;
};

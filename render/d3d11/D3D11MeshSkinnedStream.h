/* D3D11MeshSkinnedStream: the skinned mesh skinned once per frame and instance by a vertex
 * program whose output the stream-output stage captures; every later draw of the instance in
 * that frame (all passes) reads the skinned vertices.
 *
 * The static buffers are D3D11MeshSkinned's. Each surface has a dynamic constant buffer of at
 * least 256 bone rows (128 bones; a surface with more is skinned with its first 128 and
 * reported once) and output buffers of 16 instance slots of 40-byte vertices (position x, y;
 * normal and position z; tangent, all floats). A slot is free when the frame that last used it
 * is not the current one, so the buffers grow only with the most instances skinned in one
 * frame. The skinning programs (quaternion and dual quaternion, precompiled), their
 * stream-output stages made from the same bytecode, the depth-off state and both layouts belong
 * to the class, made on first use and released with the last object or by destroy.
 *
 * Skinning saves and restores the bound vertex, hull, domain, geometry and pixel programs,
 * vertex constant buffer 0 and the depth-stencil state; it leaves the input assembler as it
 * set it. Draws bind the instance's output at its offset (slot 0) and the static vertices'
 * texture coordinates (slot 1) with the drawing layout: POSITION0, TEXCOORD0 (the texture
 * coordinates), TEXCOORD1 (normal and z), TEXCOORD2 (tangent), in that order.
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

struct ID3D11DepthStencilState;
struct ID3D11GeometryShader;
struct ID3D11VertexShader;

class D3D11MeshSkinnedStream : public D3D11MeshSkinned {
public:
    D3D11MeshSkinnedStream();
    ~D3D11MeshSkinnedStream() override;

    void clear() override;
    void destroy() override;

    // The number of vertices skinned; instances skinned earlier in the frame are skipped.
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
    ID3D11Buffer *getOutput(int surface, int instance, unsigned int &offset) const;
    int getNumOutputs(int surface) const;

    static constexpr int OUTPUT_VERTEX_SIZE = 40;
    static constexpr int SLOTS = 16;
    static constexpr int BONE_ROWS = 256;

protected:
    int add_surface(MeshSkinnedSurface &s) override;

private:
    struct StreamSurface {
        ID3D11Buffer *bones = nullptr;
        std::vector<ID3D11Buffer *> outputs;
        D3D11SkinnedSlots slots{SLOTS};
    };

    static void create_class_objects();
    static void release_class_objects();
    void release_surfaces();
    int create_bones(int surface);
    int find_slot(int frame, int surface, int instance);
    void skin_instances(int surface, const std::vector<int> &instances);
    void upload_bones(int surface, int instance);
    int draw(int surface, int instance, int instanced);

    static ID3D11VertexShader *vertex_shaders[2];
    static ID3D11GeometryShader *geometry_shaders[2];
    static ID3D11DepthStencilState *depth_state;
    static ID3D11InputLayout *skin_layout;
    static ID3D11InputLayout *draw_layout;
    // Meshes are made by the resource caches' resolves, which may run on any thread.
    static std::atomic<int> num_live;

    std::vector<std::unique_ptr<StreamSurface>> streams;
    int reported_bones = 0;
};

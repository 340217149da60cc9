#include "render/d3d11/D3D11MeshSkinnedCompute.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Buffer.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Shader.h"

#include "render/d3d11/skinned/compute_programs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The skinned output: the packed static mesh layout.
const D3D11_INPUT_ELEMENT_DESC DRAW_LAYOUT[4] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Quaternion and dual quaternion, at level 11.0 and below it.
const char **const PROGRAMS[2][2] = {
    {compute_quaternion_5_0, compute_dual_quaternion_5_0},
    {compute_quaternion_4_0, compute_dual_quaternion_4_0},
};

constexpr int SOURCE_VALUES = D3D11MeshSkinnedCompute::SOURCE_VERTEX_SIZE / 4;

// The source vertices from the float layout of the mesh (position x, y; bones; weights;
// texture coordinates; normal; position z; tangent): position first, bones as integers.
std::vector<uint32_t> sourceVertices(const MeshSkinned &mesh, const MeshSkinnedSurface &s) {
    std::vector<float> floats(size_t(s.num_vertex) * SOURCE_VALUES);
    mesh.pack_float_vertices(s, floats.data(), nullptr, 0);
    std::vector<uint32_t> words(floats.size());
    for (size_t v = 0; v < size_t(s.num_vertex); v++) {
        const float *in = floats.data() + v * SOURCE_VALUES;
        uint32_t *out = words.data() + v * SOURCE_VALUES;
        const float position[3] = {in[0], in[1], in[17]};
        std::memcpy(out, position, sizeof(position));
        for (int b = 0; b < 4; b++)
            out[3 + b] = uint32_t(in[2 + b]);
        // Weights and texture coordinates, then the normal; then the tangent.
        std::memcpy(out + 7, in + 6, 11 * sizeof(float));
        std::memcpy(out + 18, in + 18, 4 * sizeof(float));
    }
    return words;
}

void setInt(D3D11Shader &program, const char *name, int value) {
    int index = program.findParameter(name);
    if (index >= 0)
        program.setParameterInt(index, &value, 1);
}

} // namespace

D3D11Shader *D3D11MeshSkinnedCompute::programs[2] = {};
ID3D11InputLayout *D3D11MeshSkinnedCompute::draw_layout = nullptr;
std::atomic<int> D3D11MeshSkinnedCompute::num_live{0};

D3D11MeshSkinnedCompute::D3D11MeshSkinnedCompute() {
    num_live++;
}

D3D11MeshSkinnedCompute::~D3D11MeshSkinnedCompute() {
    D3D11MeshSkinnedCompute::clear();
    if (--num_live == 0)
        release_class_objects();
}

// A program the device refuses is logged by loadCompute and kept, so it is not tried again
// every frame.
void D3D11MeshSkinnedCompute::create_class_objects() {
    if (D3D11Ext::getDevice() == nullptr)
        return;
    const int level = D3D11Ext::getFeatureLevel() >= D3D_FEATURE_LEVEL_11_0 ? 0 : 1;
    for (int i = 0; i < 2; i++) {
        if (programs[i])
            continue;
        programs[i] = new D3D11Shader();
        programs[i]->loadCompute(PROGRAMS[level][i]);
    }
    if (draw_layout == nullptr)
        draw_layout = D3D11Ext::createInputLayout(DRAW_LAYOUT, 4);
}

void D3D11MeshSkinnedCompute::release_class_objects() {
    for (D3D11Shader *&program : programs) {
        delete program;
        program = nullptr;
    }
    releaseObject(draw_layout);
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void D3D11MeshSkinnedCompute::clear() {
    computes.clear();
    D3D11MeshSkinned::clear();
}

// The surfaces stay, with empty records: every instance is skinned again.
void D3D11MeshSkinnedCompute::destroy() {
    for (auto &s : computes)
        s = std::make_unique<ComputeSurface>();
    release_class_objects();
    D3D11MeshSkinned::destroy();
}

void D3D11MeshSkinnedCompute::create() {
    if (index_buffer == nullptr)
        build(false);
}

int D3D11MeshSkinnedCompute::add_surface(MeshSkinnedSurface &s) {
    int ret = D3D11MeshSkinned::add_surface(s);
    while (computes.size() < size_t(surfaces.size()))
        computes.push_back(std::make_unique<ComputeSurface>());
    return ret;
}

void D3D11MeshSkinnedCompute::bind() {
    bind_indices();
}

void D3D11MeshSkinnedCompute::enable() {
    create_class_objects();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context)
        context->IASetInputLayout(draw_layout);
}

size_t D3D11MeshSkinnedCompute::getMemoryUsage() const {
    size_t size = size_t(num_indices) * size_t(index_size());
    for (size_t i = 0; i < computes.size() && i < records.size(); i++) {
        size += computes[i]->outputs.size() * size_t(records[i].num_vertex) *
                size_t(OUTPUT_VERTEX_SIZE * SLOTS);
    }
    return size;
}

D3D11Buffer *D3D11MeshSkinnedCompute::getOutput(int surface, int instance,
                                                unsigned int &offset) const {
    if (surface < 0 || size_t(surface) >= computes.size())
        return nullptr;
    const ComputeSurface &s = *computes[size_t(surface)];
    const D3D11SkinnedSlot *slot = s.slots.find(instance);
    if (slot == nullptr)
        return nullptr;
    offset = slot->offset;
    return s.outputs[size_t(slot->buffer)].get();
}

int D3D11MeshSkinnedCompute::getNumOutputs(int surface) const {
    return int(computes[size_t(surface)]->outputs.size());
}

/******************************************************************************\
*
* Skinning
*
\******************************************************************************/

int D3D11MeshSkinnedCompute::skinSurface(int frame, int surface, int instance) {
    return skinSurface(frame, surface, &instance, 1);
}

int D3D11MeshSkinnedCompute::skinSurface(int frame, int surface, int *instances, int num) {
    create();
    if (surface < 0 || size_t(surface) >= records.size() || size_t(surface) >= computes.size() ||
        records[size_t(surface)].num_vertex == 0 || index_buffer == nullptr)
        return 0;
    create_class_objects();
    D3D11Shader *program = programs[isDualQuaternions() ? 1 : 0];
    if (program == nullptr || program->getComputeShader() == nullptr || !create_inputs(surface))
        return 0;
    std::vector<int> pending;
    for (int i = 0; i < num; i++) {
        if (find_slot(frame, surface, instances[i]))
            pending.push_back(instances[i]);
    }
    if (!pending.empty())
        skin_instances(surface, pending);
    return 1;
}

// The bone buffer and the source vertices, made once per surface.
int D3D11MeshSkinnedCompute::create_inputs(int surface) {
    ComputeSurface &s = *computes[size_t(surface)];
    if (s.bones && s.vertices)
        return s.bones->getBuffer() && s.vertices->getBuffer();
    const MeshSkinnedSurface &mesh_surface = getSurface(surface);
    const int rows = getNumSurfaceBoneVectors(surface);
    s.bones = std::make_unique<D3D11Buffer>(D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE,
                                            int(sizeof(vec4)), rows * int(sizeof(vec4)) * SLOTS);
    s.vertices = std::make_unique<D3D11Buffer>(D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE,
                                               SOURCE_VERTEX_SIZE,
                                               mesh_surface.num_vertex * SOURCE_VERTEX_SIZE);
    std::vector<uint32_t> source = sourceVertices(*this, mesh_surface);
    s.vertices->setData(source.data(), 0);
    return s.bones->getBuffer() && s.vertices->getBuffer();
}

// Gives the instance a slot for this frame: 0 when it already has one (skinned this frame) or
// no buffer could be made.
int D3D11MeshSkinnedCompute::find_slot(int frame, int surface, int instance) {
    ComputeSurface &s = *computes[size_t(surface)];
    const int num_vertex = records[size_t(surface)].num_vertex;
    auto add_buffer = [&] {
        auto buffer =
            std::make_unique<D3D11Buffer>(D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_UNORDERED_ACCESS, 0,
                                          0, num_vertex * OUTPUT_VERTEX_SIZE * SLOTS);
        if (buffer->getBuffer() == nullptr)
            return false;
        s.outputs.push_back(std::move(buffer));
        return true;
    };
    return s.slots.take(frame, instance, unsigned(num_vertex) * OUTPUT_VERTEX_SIZE, add_buffer) !=
           nullptr;
}

void D3D11MeshSkinnedCompute::skin_instances(int surface, const std::vector<int> &instances) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    ComputeSurface &s = *computes[size_t(surface)];
    D3D11Shader &program = *programs[isDualQuaternions() ? 1 : 0];
    program.bind();
    setInt(program, "num_bones", getNumSurfaceBoneVectors(surface));
    setInt(program, "num_vertex", records[size_t(surface)].num_vertex);
    ID3D11ShaderResourceView *views[2] = {s.bones->getShaderResourceView(),
                                          s.vertices->getShaderResourceView()};
    context->CSSetShaderResources(0, 2, views);
    // A run goes on while the next instance has the next slot of the same buffer.
    size_t first = 0;
    for (size_t i = 1; i <= instances.size(); i++) {
        if (i < instances.size()) {
            const D3D11SkinnedSlot *previous = s.slots.find(instances[i - 1]);
            const D3D11SkinnedSlot *next = s.slots.find(instances[i]);
            if (next->buffer == previous->buffer && next->slot == previous->slot + 1)
                continue;
        }
        skin_run(surface, instances.data() + first, int(i - first));
        first = i;
    }
    ID3D11UnorderedAccessView *none = nullptr;
    context->CSSetUnorderedAccessViews(0, 1, &none, nullptr);
    context->CSSetShader(nullptr, nullptr, 0);
}

// A failed map keeps the rows the buffer held.
void D3D11MeshSkinnedCompute::skin_run(int surface, const int *instances, int num) {
    ComputeSurface &s = *computes[size_t(surface)];
    const int rows = getNumSurfaceBoneVectors(surface);
    auto *bones = static_cast<unsigned char *>(s.bones->mapData(D3D11Buffer::MAP_WRITE, 0, 0));
    if (bones == nullptr) {
        Log::error("D3D11MeshSkinnedCompute::createSurface(): can't map bones buffer\n");
    } else {
        const size_t bytes = size_t(rows) * sizeof(vec4);
        for (int i = 0; i < num; i++)
            std::memcpy(bones + size_t(i) * bytes, getSurfaceBones(surface, instances[i]), bytes);
        s.bones->unmapData();
    }
    const D3D11SkinnedSlot &slot = *s.slots.find(instances[0]);
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    ID3D11UnorderedAccessView *view = s.outputs[size_t(slot.buffer)]->getUnorderedAccessView();
    context->CSSetUnorderedAccessViews(0, 1, &view, nullptr);
    D3D11Shader &program = *programs[isDualQuaternions() ? 1 : 0];
    setInt(program, "vertex_offset", int(slot.offset));
    program.flush();
    const UINT groups = UINT(records[size_t(surface)].num_vertex + GROUP_SIZE - 1) / GROUP_SIZE;
    context->Dispatch(groups, UINT(num), 1);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int D3D11MeshSkinnedCompute::renderSurface(int surface, int instance) {
    return draw(surface, instance, 0);
}

int D3D11MeshSkinnedCompute::renderInstancedSurface(int, int surface, int instance) {
    return draw(surface, instance, 1);
}

int D3D11MeshSkinnedCompute::draw(int surface, int instance, int instanced) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    unsigned int offset = 0;
    D3D11Buffer *output = getOutput(surface, instance, offset);
    if (context == nullptr || output == nullptr || index_buffer == nullptr)
        return 0;
    const MeshSkinnedRange &r = records[size_t(surface)];
    ID3D11Buffer *buffer = output->getBuffer();
    UINT stride = OUTPUT_VERTEX_SIZE;
    context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    if (bound_topology != topology) {
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
        bound_topology = topology;
    }
    if (instanced)
        context->DrawIndexedInstanced(UINT(r.num_indices), 1, UINT(r.start_index), 0, 0);
    else
        context->DrawIndexed(UINT(r.num_indices), UINT(r.start_index), 0);
    return r.num_indices / 3;
}

#include "render/d3d11/D3D11MeshSkinnedStream.h"

#include "corelib/Log.h"
#include "corelib/Resource.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

#include "render/d3d11/skinned/programs.h"

#include <algorithm>
#include <cstring>

namespace {

// The skinning inputs: position x, y; bone rows; weights; normal and position z; tangent.
const D3D11_INPUT_ELEMENT_DESC SKIN_LAYOUT[5] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 32, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 3, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 40, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// The skinned output (slot 0) and the static vertices seen from their texture coordinates
// (slot 1), in the order of the static mesh's inputs.
const D3D11_INPUT_ELEMENT_DESC DRAW_LAYOUT[4] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

const D3D11_SO_DECLARATION_ENTRY STREAM_OUTPUT[3] = {
    {0, "POSITION", 0, 0, 2, 0},
    {0, "TEXCOORD", 0, 0, 4, 0},
    {0, "TEXCOORD", 1, 0, 4, 0},
};

const char **const PROGRAMS[2] = {stream_quaternion, stream_dual_quaternion};

// What skinning replaces on the context, taken back when it ends.
class SavedStages {
public:
    explicit SavedStages(ID3D11DeviceContext *context) : context(context) {
        context->VSGetShader(&vertex, nullptr, nullptr);
        context->HSGetShader(&hull, nullptr, nullptr);
        context->DSGetShader(&domain, nullptr, nullptr);
        context->GSGetShader(&geometry, nullptr, nullptr);
        context->PSGetShader(&pixel, nullptr, nullptr);
        context->VSGetConstantBuffers(0, 1, &constants);
        context->OMGetDepthStencilState(&depth, &stencil_ref);
    }
    ~SavedStages() {
        context->VSSetShader(vertex, nullptr, 0);
        context->HSSetShader(hull, nullptr, 0);
        context->DSSetShader(domain, nullptr, 0);
        context->GSSetShader(geometry, nullptr, 0);
        context->PSSetShader(pixel, nullptr, 0);
        context->VSSetConstantBuffers(0, 1, &constants);
        context->OMSetDepthStencilState(depth, stencil_ref);
        releaseObject(vertex);
        releaseObject(hull);
        releaseObject(domain);
        releaseObject(geometry);
        releaseObject(pixel);
        releaseObject(constants);
        releaseObject(depth);
    }
    SavedStages(const SavedStages &) = delete;
    SavedStages &operator=(const SavedStages &) = delete;

private:
    ID3D11DeviceContext *context;
    ID3D11VertexShader *vertex = nullptr;
    ID3D11HullShader *hull = nullptr;
    ID3D11DomainShader *domain = nullptr;
    ID3D11GeometryShader *geometry = nullptr;
    ID3D11PixelShader *pixel = nullptr;
    ID3D11Buffer *constants = nullptr;
    ID3D11DepthStencilState *depth = nullptr;
    UINT stencil_ref = 0;
};

} // namespace

ID3D11VertexShader *D3D11MeshSkinnedStream::vertex_shaders[2] = {};
ID3D11GeometryShader *D3D11MeshSkinnedStream::geometry_shaders[2] = {};
ID3D11DepthStencilState *D3D11MeshSkinnedStream::depth_state = nullptr;
ID3D11InputLayout *D3D11MeshSkinnedStream::skin_layout = nullptr;
ID3D11InputLayout *D3D11MeshSkinnedStream::draw_layout = nullptr;
std::atomic<int> D3D11MeshSkinnedStream::num_live{0};

D3D11MeshSkinnedStream::D3D11MeshSkinnedStream() {
    num_live++;
}

D3D11MeshSkinnedStream::~D3D11MeshSkinnedStream() {
    D3D11MeshSkinnedStream::clear();
    if (--num_live == 0)
        release_class_objects();
}

void D3D11MeshSkinnedStream::create_class_objects() {
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr)
        return;
    const UINT stride = OUTPUT_VERTEX_SIZE;
    // Below level 11.0 the stream-output stage must name stream 0 as the rasterized one.
    const UINT rasterized =
        D3D11Ext::getFeatureLevel() >= D3D_FEATURE_LEVEL_11_0 ? D3D11_SO_NO_RASTERIZED_STREAM : 0;
    for (int i = 0; i < 2; i++) {
        if (vertex_shaders[i])
            continue;
        int size = 0;
        std::unique_ptr<char[]> code(Resource::load(PROGRAMS[i], size));
        if (code == nullptr)
            continue;
        device->CreateVertexShader(code.get(), SIZE_T(size), nullptr, &vertex_shaders[i]);
        device->CreateGeometryShaderWithStreamOutput(code.get(), SIZE_T(size), STREAM_OUTPUT, 3,
                                                     &stride, 1, rasterized, nullptr,
                                                     &geometry_shaders[i]);
    }
    if (depth_state == nullptr) {
        D3D11_DEPTH_STENCIL_DESC desc = {};
        desc.DepthEnable = FALSE;
        desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
        desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
        desc.StencilEnable = FALSE;
        device->CreateDepthStencilState(&desc, &depth_state);
    }
    if (skin_layout == nullptr)
        skin_layout = D3D11Ext::createInputLayout(SKIN_LAYOUT, 5);
    if (draw_layout == nullptr)
        draw_layout = D3D11Ext::createInputLayout(DRAW_LAYOUT, 4);
}

void D3D11MeshSkinnedStream::release_class_objects() {
    for (int i = 0; i < 2; i++) {
        releaseObject(vertex_shaders[i]);
        releaseObject(geometry_shaders[i]);
    }
    releaseObject(depth_state);
    releaseObject(skin_layout);
    releaseObject(draw_layout);
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void D3D11MeshSkinnedStream::clear() {
    release_surfaces();
    streams.clear();
    D3D11MeshSkinned::clear();
}

// The surfaces stay, with empty records: every instance is skinned again.
void D3D11MeshSkinnedStream::destroy() {
    release_surfaces();
    for (auto &s : streams)
        s = std::make_unique<StreamSurface>();
    release_class_objects();
    D3D11MeshSkinned::destroy();
}

void D3D11MeshSkinnedStream::release_surfaces() {
    for (auto &s : streams) {
        releaseObject(s->bones);
        for (ID3D11Buffer *&buffer : s->outputs)
            releaseObject(buffer);
    }
}

int D3D11MeshSkinnedStream::add_surface(MeshSkinnedSurface &s) {
    int ret = D3D11MeshSkinned::add_surface(s);
    while (streams.size() < size_t(surfaces.size()))
        streams.push_back(std::make_unique<StreamSurface>());
    return ret;
}

void D3D11MeshSkinnedStream::bind() {
    bind_indices();
}

// Each draw binds the drawing layout itself.
void D3D11MeshSkinnedStream::enable() {
    create_class_objects();
}

size_t D3D11MeshSkinnedStream::getMemoryUsage() const {
    size_t size = D3D11MeshSkinned::getMemoryUsage();
    for (size_t i = 0; i < streams.size() && i < records.size(); i++) {
        size += streams[i]->outputs.size() * size_t(records[i].num_vertex) *
                size_t(OUTPUT_VERTEX_SIZE * SLOTS);
    }
    return size;
}

ID3D11Buffer *D3D11MeshSkinnedStream::getOutput(int surface, int instance,
                                                unsigned int &offset) const {
    if (surface < 0 || size_t(surface) >= streams.size())
        return nullptr;
    const StreamSurface &s = *streams[size_t(surface)];
    const D3D11SkinnedSlot *slot = s.slots.find(instance);
    if (slot == nullptr)
        return nullptr;
    offset = slot->offset;
    return s.outputs[size_t(slot->buffer)];
}

int D3D11MeshSkinnedStream::getNumOutputs(int surface) const {
    return int(streams[size_t(surface)]->outputs.size());
}

/******************************************************************************\
*
* Skinning
*
\******************************************************************************/

int D3D11MeshSkinnedStream::skinSurface(int frame, int surface, int instance) {
    return skinSurface(frame, surface, &instance, 1);
}

int D3D11MeshSkinnedStream::skinSurface(int frame, int surface, int *instances, int num) {
    create();
    if (surface < 0 || size_t(surface) >= records.size() || size_t(surface) >= streams.size() ||
        records[size_t(surface)].num_vertex == 0 || vertex_buffer == nullptr)
        return 0;
    create_class_objects();
    if (!create_bones(surface))
        return 0;
    std::vector<int> pending;
    for (int i = 0; i < num; i++) {
        if (find_slot(frame, surface, instances[i]))
            pending.push_back(instances[i]);
    }
    if (pending.empty())
        return 0;
    skin_instances(surface, pending);
    return int(pending.size()) * records[size_t(surface)].num_vertex;
}

int D3D11MeshSkinnedStream::create_bones(int surface) {
    StreamSurface &s = *streams[size_t(surface)];
    if (s.bones)
        return 1;
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr)
        return 0;
    UINT rows = UINT(std::max(getNumSurfaceBoneVectors(surface), BONE_ROWS));
    D3D11_BUFFER_DESC desc = {
        rows * 16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    device->CreateBuffer(&desc, nullptr, &s.bones);
    return s.bones != nullptr;
}

// Gives the instance a slot for this frame: 0 when it already has one (skinned this frame) or
// no buffer could be made.
int D3D11MeshSkinnedStream::find_slot(int frame, int surface, int instance) {
    StreamSurface &s = *streams[size_t(surface)];
    const UINT slot_bytes = UINT(records[size_t(surface)].num_vertex) * OUTPUT_VERTEX_SIZE;
    auto add_buffer = [&] {
        ID3D11Device *device = D3D11Ext::getDevice();
        ID3D11Buffer *buffer = nullptr;
        D3D11_BUFFER_DESC desc = {};
        desc.ByteWidth = slot_bytes * SLOTS;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_STREAM_OUTPUT;
        if (device)
            device->CreateBuffer(&desc, nullptr, &buffer);
        if (buffer == nullptr)
            return false;
        s.outputs.push_back(buffer);
        return true;
    };
    return s.slots.take(frame, instance, slot_bytes, add_buffer) != nullptr;
}

void D3D11MeshSkinnedStream::skin_instances(int surface, const std::vector<int> &instances) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    const MeshSkinnedRange &r = records[size_t(surface)];
    StreamSurface &s = *streams[size_t(surface)];
    SavedStages saved(context);
    const int program = isDualQuaternions() ? 1 : 0;
    context->HSSetShader(nullptr, nullptr, 0);
    context->DSSetShader(nullptr, nullptr, 0);
    context->VSSetShader(vertex_shaders[program], nullptr, 0);
    context->GSSetShader(geometry_shaders[program], nullptr, 0);
    context->PSSetShader(nullptr, nullptr, 0);
    context->OMSetDepthStencilState(depth_state, 0);
    context->VSSetConstantBuffers(0, 1, &s.bones);
    UINT stride = HALF_VERTEX_SIZE, offset = 0;
    context->IASetVertexBuffers(0, 1, &vertex_buffer, &stride, &offset);
    context->IASetInputLayout(skin_layout);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    bound_topology = 0;
    for (int instance : instances) {
        const D3D11SkinnedSlot &slot = *s.slots.find(instance);
        UINT target_offset = slot.offset;
        context->SOSetTargets(1, &s.outputs[size_t(slot.buffer)], &target_offset);
        upload_bones(surface, instance);
        context->Draw(UINT(r.num_vertex), UINT(r.base_vertex));
    }
    ID3D11Buffer *none = nullptr;
    UINT zero = 0;
    context->SOSetTargets(1, &none, &zero);
}

// A failed map keeps the rows the buffer held.
void D3D11MeshSkinnedStream::upload_bones(int surface, int instance) {
    int rows = getNumSurfaceBoneVectors(surface);
    if (rows > BONE_ROWS && !reported_bones) {
        reported_bones = 1;
        Log::error("D3D11MeshSkinnedStream::skinSurface(): \"%s\" surface has %d bones, only the "
                   "first %d are skinned\n",
                   getSurface(surface).name, getNumSurfaceBones(surface), BONE_ROWS / 2);
    }
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    ID3D11Buffer *bones = streams[size_t(surface)]->bones;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (FAILED(context->Map(bones, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        Log::error("D3D11MeshSkinnedStream::createSurface(): can't map bones buffer\n");
        return;
    }
    std::memcpy(mapped.pData, getSurfaceBones(surface, instance),
                size_t(std::min(rows, BONE_ROWS)) * sizeof(vec4));
    context->Unmap(bones, 0);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int D3D11MeshSkinnedStream::renderSurface(int surface, int instance) {
    return draw(surface, instance, 0);
}

int D3D11MeshSkinnedStream::renderInstancedSurface(int, int surface, int instance) {
    return draw(surface, instance, 1);
}

int D3D11MeshSkinnedStream::draw(int surface, int instance, int instanced) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    unsigned int offset = 0;
    ID3D11Buffer *output = getOutput(surface, instance, offset);
    if (context == nullptr || output == nullptr || vertex_buffer == nullptr)
        return 0;
    const MeshSkinnedRange &r = records[size_t(surface)];
    ID3D11Buffer *buffers[2] = {output, vertex_buffer};
    UINT strides[2] = {OUTPUT_VERTEX_SIZE, HALF_VERTEX_SIZE};
    UINT offsets[2] = {offset, UINT(r.base_vertex) * HALF_VERTEX_SIZE + 24};
    context->IASetVertexBuffers(0, 2, buffers, strides, offsets);
    context->IASetInputLayout(draw_layout);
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

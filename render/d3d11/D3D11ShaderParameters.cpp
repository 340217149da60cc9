// D3D11Shader's parameters: the constant buffers read from a stage's bytecode, the parameter
// table over all stages, the writes into the buffers' shadows and their uploads.

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Reflection.h"
#include "render/d3d11/D3D11Shader.h"

#include <algorithm>
#include <cstring>

namespace {

// A cache word that no value set through the caching setters is compared with.
constexpr unsigned int UNCACHED = 0x5555;

} // namespace

/* Reflection.
 */

int D3D11Shader::create_buffers(int stage, const void *code, int size) {
    D3D11Reflection reflection;
    if (!reflection.read(code, size_t(size > 0 ? size : 0)))
        return 0;
    Vector<Buffer> &list = buffers[stage];
    for (int i = 0; i < reflection.buffers.size(); i++) {
        list.append(Buffer{nullptr, 0, 0, 0, nullptr});
        if (reflection.buffers[i].kind == D3D11Reflection::CONSTANT_BUFFER)
            add_buffer(stage, reflection, i);
    }
    return 1;
}

void D3D11Shader::add_buffer(int stage, const D3D11Reflection &reflection, int index) {
    const D3D11Reflection::Buffer &description = reflection.buffers[index];
    Buffer &buffer = buffers[stage][index];
    buffer.size = short(description.size / 4);
    buffer.shadow = new unsigned int[size_t(buffer.size)];
    memset(buffer.shadow, 0xff, size_t(buffer.size) * 4);
    buffer.low = buffer.size;
    buffer.high = 0;
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = description.size;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    if (ID3D11Device *device = D3D11Ext::getDevice())
        device->CreateBuffer(&desc, nullptr, &buffer.buffer);
    for (int i = 0; i < description.count; i++) {
        const D3D11Reflection::Variable &variable = reflection.variables[description.first + i];
        if ((variable.flags & D3D11Reflection::USED) == 0)
            continue;
        int record = add_parameter(variable.name);
        if (record == -1)
            continue;
        // The last value set went to other stages only: this stage's fresh shadow needs it too.
        Parameter &parameter = parameters[record];
        parameter.entries[stage] = {short(index), short(variable.offset / 4),
                                    short(variable.size / 4)};
        parameter.cache[0] = UNCACHED;
    }
}

// The record of the name, made when it is new; -1 once the table is full.
int D3D11Shader::add_parameter(const char *name) {
    String key = name;
    auto *node = names.find(key);
    if (node && node->data != -1)
        return node->data;
    if (num_parameters == MAX_PARAMETERS) {
        if (!too_many_reported)
            Log::error("D3D11Shader::create_buffers(): too many parameters\n");
        too_many_reported = 1;
        return -1;
    }
    Parameter &parameter = parameters[num_parameters];
    for (Entry &entry : parameter.entries)
        entry = {-1, 0, 0};
    memset(parameter.cache, 0x55, sizeof(parameter.cache));
    (node ? node : names.append(key))->data = num_parameters;
    return num_parameters++;
}

/* Lookups. The reflection is the only source of names: one it did not give is remembered as
 * absent.
 */

int D3D11Shader::findParameter(const char *name, int slot) {
    if (slot < 0 || slot >= NUM_SLOTS)
        return findParameter(name);
    if (slots[slot] == -2)
        slots[slot] = static_cast<signed char>(findParameter(name));
    return slots[slot];
}

int D3D11Shader::findParameter(const char *name) {
    if (name == nullptr)
        return -1;
    String key = name;
    auto *node = names.find(key);
    if (node == nullptr) {
        node = names.append(key);
        node->data = -1;
    }
    return node->data;
}

int D3D11Shader::getParameter(int slot) {
    return slot >= 0 && slot < NUM_SLOTS ? slots[slot] : -1;
}

D3D11Shader::Parameter *D3D11Shader::get(int index) {
    return index >= 0 && index < num_parameters ? &parameters[index] : nullptr;
}

/* Values. Ints and bools are raw words, as the programs declare them.
 */

void D3D11Shader::setParameterBool(int index, int value) {
    write(index, &value, 1, 1);
}

void D3D11Shader::setParameterInt(int index, const int *value, int size) {
    write(index, value, size, 1);
}

void D3D11Shader::setParameterFloat(int index, const float *value, int size) {
    write(index, value, size, 1);
}

void D3D11Shader::setParameterFloatArray(int index, const float *value, int size, int count) {
    write(index, value, size, count);
}

/* Values of up to four words are compared with the last one once for all stages; longer ones
 * against each shadow. A contiguous value stops at the variable's end; an array of one- to
 * three-word elements (packed tightly by the caller) puts each on a 16-byte boundary and stops
 * at the first element that would pass the end.
 */
void D3D11Shader::write(int index, const void *value, int size, int count) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || value == nullptr || size <= 0 || count <= 0)
        return;
    long long total = 1LL * size * count;
    if (total <= 4) {
        if (memcmp(parameter->cache, value, size_t(total) * 4) == 0)
            return;
        memcpy(parameter->cache, value, size_t(total) * 4);
    } else {
        parameter->cache[0] = UNCACHED;
    }
    const auto *words = static_cast<const unsigned int *>(value);
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        const Entry &entry = parameter->entries[stage];
        if (entry.buffer == -1)
            continue;
        Buffer &buffer = buffers[stage][entry.buffer];
        if (size == 4 || count == 1) {
            write_words(stage, buffer, entry.offset, words,
                        int(std::min<long long>(total, entry.size)));
            continue;
        }
        int stride = (size + 3) & ~3;
        for (int e = 0; e < count && 1LL * e * stride + size <= entry.size; e++)
            write_words(stage, buffer, entry.offset + e * stride, words + size_t(e) * size, size);
    }
}

void D3D11Shader::write_words(int stage, Buffer &buffer, int offset, const void *words, int count) {
    if (buffer.shadow == nullptr || count <= 0)
        return;
    unsigned int *at = buffer.shadow + offset;
    if (memcmp(at, words, size_t(count) * 4) == 0)
        return;
    memcpy(at, words, size_t(count) * 4);
    buffer.low = short(std::min(int(buffer.low), offset));
    buffer.high = short(std::max(int(buffer.high), offset + count));
    dirty |= 1 << stage;
}

/* The data are each buffer's contents from its start, whatever variable named it. Only the
 * bytes given are taken; the rest of the buffer comes from its shadow, which keeps its own
 * values, so a later change of another variable uploads the shadow over these data.
 */
void D3D11Shader::setParameter(int index, const void *value, int bytes) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || value == nullptr || bytes <= 0)
        return;
    parameter->cache[0] = UNCACHED;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        const Entry &entry = parameter->entries[stage];
        if (entry.buffer == -1)
            continue;
        Buffer &buffer = buffers[stage][entry.buffer];
        size_t size = size_t(buffer.size) * 4;
        if (size_t(bytes) >= size) {
            upload(buffer, value);
        } else {
            Vector<unsigned char> data;
            data.resize(int(size));
            memcpy(data.get(), buffer.shadow, size);
            memcpy(data.get(), value, size_t(bytes));
            upload(buffer, data.get());
        }
        buffer.low = buffer.size;
        buffer.high = 0;
    }
}

void D3D11Shader::upload(const Buffer &buffer, const void *data) const {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (buffer.buffer && context)
        context->UpdateSubresource(buffer.buffer, 0, nullptr, data, 0, 0);
}

void D3D11Shader::flush() {
    if (dirty == 0)
        return;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        if ((dirty & (1 << stage)) == 0)
            continue;
        for (Buffer &buffer : buffers[stage]) {
            if (buffer.low >= buffer.high)
                continue;
            upload(buffer, buffer.shadow);
            buffer.low = buffer.size;
            buffer.high = 0;
        }
    }
    dirty = 0;
}

// D3D9Shader's parameters: the records found by name in the stages' constant tables, the cache
// of the last value sent, and the sends through the tables.

#include "corelib/Log.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Shader.h"

#include <cstring>

namespace {

// The engine's matrices are column-major: D3DX transposes them on the way.
const D3DXMATRIX *matrices(const float *value) {
    // The cast copies nothing: a D3DXMATRIX is sixteen consecutive floats, so an array of n
    // matrices is read as 16 * n floats.
    return reinterpret_cast<const D3DXMATRIX *>(value);
}

} // namespace

/* Lookups.
 */

int D3D9Shader::findParameter(const char *name, int slot) {
    if (slot < 0 || slot >= NUM_SLOTS)
        return findParameter(name);
    // The name is read only while the slot holds -2. An absent name stores -1 here, so it is not
    // searched for again, and an index is at most 63, which fits a signed char.
    if (slots[slot] == -2)
        slots[slot] = static_cast<signed char>(findParameter(name));
    return slots[slot];
}

int D3D9Shader::findParameter(const char *name) {
    if (name == nullptr)
        return -1;
    String key = name;
    // A hit may be -1, the remembered answer for an absent name.
    if (auto *node = names.find(key))
        return node->data;
    Parameter parameter = {};
    bool found = false;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        // A stage without a table keeps the null handle from the zeroed record, and send passes
        // over it.
        if (tables[stage])
            parameter.handles[stage] = tables[stage]->GetConstantByName(nullptr, name);
        found = found || parameter.handles[stage] != nullptr;
    }
    int index = -1;
    if (found && num_parameters == MAX_PARAMETERS) {
        if (!too_many_reported)
            Log::error("D3D9Shader::findParameter(): too many parameters\n");
        too_many_reported = 1;
    } else if (found) {
        memset(parameter.cache, 0x55, sizeof(parameter.cache));
        parameter.used = 1;
        index = num_parameters++;
        parameters[index] = parameter;
    }
    // Failures are entered too, so a name refused for lack of room stays at -1 until the map is
    // cleared, and the tables are asked once per name.
    names.append(key)->data = index;
    return index;
}

int D3D9Shader::getParameter(int slot) {
    return slot >= 0 && slot < NUM_SLOTS ? slots[slot] : -1;
}

D3D9Shader::Parameter *D3D9Shader::get(int index) {
    // Negative results of the lookups end here as null, which lets the setters take an unchecked
    // index.
    return index >= 0 && index < num_parameters ? &parameters[index] : nullptr;
}

int D3D9Shader::update_cache(Parameter &parameter, const void *value, int words) {
    // The comparison is by bits, not by value: 0.0f and -0.0f differ and are both sent. The cache
    // has four words, so callers must keep words at 4 or below.
    if (memcmp(parameter.cache, value, size_t(words) * 4) == 0)
        return 0;
    memcpy(parameter.cache, value, size_t(words) * 4);
    return 1;
}

// Each stage that has the name gets the value through its own table.
template <class Send>
void D3D9Shader::send(const Parameter &parameter, Send function) const {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        // A handle is valid only with the table that gave it, hence the paired index. A name used
        // by both stages makes two calls.
        if (parameter.handles[stage] && tables[stage])
            function(tables[stage], device, parameter.handles[stage]);
    }
}

/* Values. Up to four words are compared with the last value sent; longer ones always go and
 * leave the cache stale.
 */

void D3D9Shader::setParameterBool(int index, int value) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || !update_cache(*parameter, &value, 1))
        return;
    send(*parameter, [value](ID3DXConstantTable *table, IDirect3DDevice9 *device,
                             D3DXHANDLE handle) { table->SetBool(device, handle, value); });
}

void D3D9Shader::setParameterInt(int index, const int *value, int size) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || value == nullptr || size <= 0)
        return;
    // The size test comes first because update_cache would run past the four cached words with a
    // longer value.
    if (size <= 4 && !update_cache(*parameter, value, size))
        return;
    // Without the mark, setting {1}, then eight ints, then {1} again would drop the last set as
    // unchanged.
    if (size > 4)
        parameter->cache[0] = UNCACHED;
    send(*parameter,
         [value, size](ID3DXConstantTable *table, IDirect3DDevice9 *device, D3DXHANDLE handle) {
             table->SetIntArray(device, handle, value, UINT(size));
         });
}

void D3D9Shader::setParameterFloat(int index, const float *value, int size) {
    setParameterFloatArray(index, value, size, 1);
}

void D3D9Shader::setParameterFloatArray(int index, const float *value, int size, int count) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || value == nullptr || size <= 0 || count <= 0)
        return;
    // The product is widened before multiplying: 65536 * 65536 would overflow an int.
    long long words = 1LL * size * count;
    if (words > 0x7fffffff)
        return;
    if (words <= 4 && !update_cache(*parameter, value, int(words)))
        return;
    if (words > 4)
        parameter->cache[0] = UNCACHED;
    send(*parameter, [value, size, count, words](ID3DXConstantTable *table,
                                                 IDirect3DDevice9 *device, D3DXHANDLE handle) {
        // The choice goes by size, not by the total: 16 by 3 is three matrices, while 8 by 2 is
        // sixteen plain floats, sent untransposed.
        if (size == 16 && count == 1)
            table->SetMatrixTranspose(device, handle, matrices(value));
        else if (size == 16)
            table->SetMatrixTransposeArray(device, handle, matrices(value), UINT(count));
        else
            table->SetFloatArray(device, handle, value, UINT(words));
    });
}

void D3D9Shader::setParameter(int index, const void *value, int bytes) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || value == nullptr || bytes < 4)
        return;
    parameter->cache[0] = UNCACHED;
    const auto *floats = static_cast<const float *>(value);
    send(*parameter,
         [floats, bytes](ID3DXConstantTable *table, IDirect3DDevice9 *device, D3DXHANDLE handle) {
             // Bytes past the last whole float are dropped: 18 bytes send 4 floats.
             table->SetFloatArray(device, handle, floats, UINT(bytes / 4));
         });
}

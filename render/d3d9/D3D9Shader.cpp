#include "render/d3d9/D3D9Shader.h"

#include "corelib/Log.h"
#include "render/d3d9/D3D9Bytecode.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"

#include <cstring>
#include <iterator>

namespace {

// What the engine's programs are written for: the old intrinsics' forms allowed, no
// optimisation.
constexpr DWORD COMPILE_FLAGS =
    D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY | D3DXSHADER_OPTIMIZATION_LEVEL0;
static_assert(COMPILE_FLAGS == 0x5000);

struct Stage {
    const char *function;
    const char *define;
    const char *assembly; // the prefix of an assembly text
    const char *(*profile)();
};

const Stage STAGES[] = {
    {"loadVertex", "VERTEX", "vs.", D3D9Ext::getVertexProfile},
    {"loadFragment", "FRAGMENT", "ps.", D3D9Ext::getFragmentProfile},
};
static_assert(std::size(STAGES) == D3D9Shader::NUM_STAGES);

// D3DX's text need not end with a null byte.
String bufferText(ID3DXBuffer *buffer) {
    const auto *text = static_cast<const char *>(buffer->GetBufferPointer());
    String result;
    result.copy(text, int(strnlen(text, buffer->GetBufferSize())));
    return result;
}

/* An error line of Wine's compiler reads "memory:2:42: E5017: ..." (warnings have W codes),
 * one of Microsoft's "error X3000: ...".
 */
bool reportsError(const String &messages) {
    const char *text = messages.get();
    if (strstr(text, "error") != nullptr)
        return true;
    for (const char *at = strstr(text, ": E"); at; at = strstr(at + 1, ": E")) {
        if (at[3] >= '0' && at[3] <= '9')
            return true;
    }
    return false;
}

} // namespace

/* Construction.
 */

D3D9Shader::D3D9Shader() {
    clear();
}

D3D9Shader::D3D9Shader(const char *name, const char *defines) : D3D9Shader() {
    for (int stage = 0; stage < NUM_STAGES; stage++)
        load_with_define(stage, name, defines);
}

D3D9Shader::D3D9Shader(const char *vertex, const char *fragment, const char *defines)
    : D3D9Shader() {
    if (vertex && *vertex)
        load_with_define(VERTEX, vertex, defines);
    if (fragment && *fragment)
        load_with_define(FRAGMENT, fragment, defines);
}

D3D9Shader::~D3D9Shader() {
    clear();
}

// One source holds both stages under #ifdef guards of the stage's name.
void D3D9Shader::load_with_define(int stage, const char *name, const char *defines) {
    String list = defines ? defines : "";
    if (!list.empty())
        list += ",";
    list += STAGES[stage].define;
    load_stage(stage, name, list.get());
}

/* Stages.
 */

int D3D9Shader::loadVertex(const char *name, const char *defines) {
    return load_stage(VERTEX, name, defines);
}

int D3D9Shader::loadFragment(const char *name, const char *defines) {
    return load_stage(FRAGMENT, name, defines);
}

/* The cache key is the profile followed by the text, so one text compiled for two profiles is
 * two entries. Assembly is cheap and never cached.
 */
int D3D9Shader::load_stage(int stage, const char *name, const char *defines) {
    char *text = name ? Shader::load(name, defines) : nullptr;
    if (text == nullptr || text[0] == '\0') {
        delete[] text;
        return 0;
    }
    release_stage(stage);
    if (strncmp(text, STAGES[stage].assembly, 3) == 0) {
        assemble(stage, name, defines, text);
        delete[] text;
        return 1;
    }
    String file, profile;
    int exported = get_parameter("export", text, file);
    if (!get_parameter("profile", text, profile)) {
        const char *own = STAGES[stage].profile();
        profile = own ? own : "";
    }
    if (exported)
        save(file.get(), text);
    String key = profile;
    key += text;
    // A damaged entry would still be found first: the new code is not stored behind it.
    int cached = load_cached(stage, key.get());
    if (cached != CACHE_HIT)
        compile_text(stage, name, defines, profile.get(),
                     cached == CACHE_MISS ? key.get() : nullptr, text);
    delete[] text;
    return 1;
}

/* A hit whatever the device made of the code. The device reads code without its size: a
 * damaged entry (cut short, or another stage's) is not handed to it, and the text is compiled
 * instead.
 */
int D3D9Shader::load_cached(int stage, const char *key) {
    int size = 0;
    void *code = load_cache(key, size);
    if (code == nullptr)
        return CACHE_MISS;
    int whole = D3D9Bytecode::check(code, size_t(size > 0 ? size : 0), stage == FRAGMENT);
    if (whole)
        create_stage(stage, code, nullptr);
    ::operator delete(code);
    return whole ? CACHE_HIT : CACHE_DAMAGED;
}

void D3D9Shader::assemble(int stage, const char *name, const char *defines, const char *text) {
    if (d3d9.D3DXAssembleShader == nullptr) {
        report(stage, name, defines, "can't find \"D3DXAssembleShader\" function\n");
        return;
    }
    ID3DXBuffer *code = nullptr;
    ID3DXBuffer *errors = nullptr;
    HRESULT result =
        d3d9.D3DXAssembleShader(text, UINT(strlen(text)), nullptr, nullptr, 0, &code, &errors);
    if (errors) {
        report(stage, name, defines, bufferText(errors));
        errors->Release();
    }
    if (code && SUCCEEDED(result))
        create_stage(stage, code->GetBufferPointer(), nullptr);
    if (code)
        code->Release();
}

void D3D9Shader::compile_text(int stage, const char *name, const char *defines, const char *profile,
                              const char *key, const char *text) {
    if (d3d9.D3DXCompileShader == nullptr) {
        report(stage, name, defines, "can't find \"D3DXCompileShader\" function\n");
        return;
    }
    ID3DXBuffer *code = nullptr;
    ID3DXBuffer *errors = nullptr;
    ID3DXConstantTable *table = nullptr;
    HRESULT result = d3d9.D3DXCompileShader(text, UINT(strlen(text)), nullptr, nullptr, "main",
                                            profile, COMPILE_FLAGS, &code, &errors, &table);
    bool failed = FAILED(result) || code == nullptr;
    if (errors) {
        String messages = bufferText(errors);
        errors->Release();
        failed = failed || reportsError(messages);
        report(stage, name, defines, messages);
    } else if (FAILED(result)) {
        String message;
        message.printf("can't compile for \"%s\" profile: 0x%08x\n", profile, unsigned(result));
        report(stage, name, defines, message);
    }
    if (!failed) {
        if (key)
            save_cache(key, code->GetBufferPointer(), int(code->GetBufferSize()));
        create_stage(stage, code->GetBufferPointer(), table);
    } else if (table) {
        table->Release();
    }
    if (code)
        code->Release();
}

void D3D9Shader::report(int stage, const char *name, const char *defines,
                        const String &messages) const {
    const char *function = STAGES[stage].function;
    const char *shown = get_file_name(name);
    if (defines)
        Log::error("D3D9Shader::%s(): error in \"%s\" file\ndefines: %s\n%s", function, shown,
                   defines, messages.get());
    else
        Log::error("D3D9Shader::%s(): error in \"%s\" file\n%s", function, shown, messages.get());
}

/* A refusal of the device leaves the stage null without a message, as the device gives no
 * text. The table comes with compiled code; cached code has it read from its comment block,
 * assembled code goes without.
 */
void D3D9Shader::create_stage(int stage, const void *code, ID3DXConstantTable *table) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    const auto *words = static_cast<const DWORD *>(code);
    HRESULT result = E_FAIL;
    if (device && stage == VERTEX)
        result = device->CreateVertexShader(words, &vertex_shader);
    else if (device)
        result = device->CreatePixelShader(words, &fragment_shader);
    if (FAILED(result)) {
        if (table)
            table->Release();
        return;
    }
    if (table == nullptr && d3d9.D3DXGetShaderConstantTable)
        d3d9.D3DXGetShaderConstantTable(words, &table);
    tables[stage] = table;
}

/* A stage loaded again gives up its object and its table; the records keep its old handles,
 * which name nothing now: they are forgotten, and the names looked up anew.
 */
void D3D9Shader::release_stage(int stage) {
    if (stage == VERTEX && vertex_shader) {
        vertex_shader->Release();
        vertex_shader = nullptr;
    }
    if (stage == FRAGMENT && fragment_shader) {
        fragment_shader->Release();
        fragment_shader = nullptr;
    }
    if (tables[stage] == nullptr)
        return;
    tables[stage]->Release();
    tables[stage] = nullptr;
    num_parameters = 0;
    too_many_reported = 0;
    names.clear();
    memset(slots, -2, sizeof(slots));
}

ID3DXConstantTable *D3D9Shader::getConstantTable(int stage) const {
    return stage >= 0 && stage < NUM_STAGES ? tables[stage] : nullptr;
}

int D3D9Shader::compile() {
    return 1;
}

/* Clearing.
 */

void D3D9Shader::clear() {
    for (int stage = 0; stage < NUM_STAGES; stage++)
        release_stage(stage);
    num_parameters = 0;
    too_many_reported = 0;
    names.clear();
    memset(slots, -2, sizeof(slots));
}

void D3D9Shader::destroy() {
    clear();
}

/* Switches between shaders. The device keeps a stage this shader lacks.
 */

void D3D9Shader::bind() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return;
    if (vertex_shader)
        device->SetVertexShader(vertex_shader);
    if (fragment_shader)
        device->SetPixelShader(fragment_shader);
    for (int i = 0; i < num_parameters; i++) {
        if (parameters[i].used)
            parameters[i].cache[0] = UNCACHED;
    }
}

void D3D9Shader::bindFrom(D3D9Shader *) {
    bind();
}

void D3D9Shader::unbind() {
    unbindTo(nullptr);
}

void D3D9Shader::unbindTo(D3D9Shader *next) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return;
    if (vertex_shader && (next == nullptr || next->vertex_shader == nullptr))
        device->SetVertexShader(nullptr);
    if (fragment_shader && (next == nullptr || next->fragment_shader == nullptr))
        device->SetPixelShader(nullptr);
}

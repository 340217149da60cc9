/*
 * Turns shader programs into Direct3D 11 stage objects with their constant buffers and sets them
 * on the device context. The text loaders end in load_stage, which finds the bytecode in the cache
 * or has compile_text make it, then hands it to create_stage; compute bytecode from a resource
 * goes to create_stage directly. The stage number indexes the objects, the buffers, the
 * parameters' entries and the dirty bits alike, so release_stage empties a stage in all of them
 * before it is filled again. Binding and unbinding go by which stage objects exist.
 */
#include "render/d3d11/D3D11Shader.h"

#include "corelib/Log.h"
#include "corelib/Resource.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"

#include <cstring>
#include <iterator>

namespace {

// Column-major matrices, strict syntax, no optimisation: what the engine's programs are
// written and tested for.
constexpr UINT COMPILE_FLAGS = D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR | D3DCOMPILE_ENABLE_STRICTNESS |
                               D3DCOMPILE_OPTIMIZATION_LEVEL0;
// The sum of 0x10, 0x800 and 0x4000. The flags are not in the key that load_stage builds, so a
// change of them leaves the keys of bytecode compiled before as they were.
static_assert(COMPILE_FLAGS == 0x4810);

// What differs between the stages when loading: the loader's name for messages, the define that
// selects the stage in a shared source, and the profile. The profile is a function, so it is asked
// for at each load and not when the table is set up.
struct Stage {
    const char *function;
    const char *define;
    const char *(*profile)();
};

// In the order of the loaders, which is also the order one source's stages load in.
const Stage STAGES[] = {
    {"loadVertex", "VERTEX", D3D11Ext::getVertexProfile},
    {"loadControl", "CONTROL", D3D11Ext::getControlProfile},
    {"loadEvaluate", "EVALUATE", D3D11Ext::getEvaluateProfile},
    {"loadGeometry", "GEOMETRY", D3D11Ext::getGeometryProfile},
    {"loadFragment", "FRAGMENT", D3D11Ext::getFragmentProfile},
    {"loadCompute", "COMPUTE", D3D11Ext::getComputeProfile},
};
// Checks the number of rows only. The table is indexed by stage number, so its order must follow
// the stage enum too.
static_assert(std::size(STAGES) == D3D11Shader::NUM_STAGES);

// The compiler's text need not end with a null byte.
String blobText(ID3DBlob *blob) {
    const auto *text = static_cast<const char *>(blob->GetBufferPointer());
    String result;
    result.copy(text, int(strnlen(text, blob->GetBufferSize())));
    return result;
}

// A null object takes the stage off the context. The casts hold only when the object was created
// for this same stage.
void setStageShader(ID3D11DeviceContext *context, int stage, ID3D11DeviceChild *object) {
    switch (stage) {
    case D3D11Shader::VERTEX:
        context->VSSetShader(static_cast<ID3D11VertexShader *>(object), nullptr, 0);
        break;
    case D3D11Shader::CONTROL:
        context->HSSetShader(static_cast<ID3D11HullShader *>(object), nullptr, 0);
        break;
    case D3D11Shader::EVALUATE:
        context->DSSetShader(static_cast<ID3D11DomainShader *>(object), nullptr, 0);
        break;
    case D3D11Shader::GEOMETRY:
        context->GSSetShader(static_cast<ID3D11GeometryShader *>(object), nullptr, 0);
        break;
    case D3D11Shader::FRAGMENT:
        context->PSSetShader(static_cast<ID3D11PixelShader *>(object), nullptr, 0);
        break;
    case D3D11Shader::COMPUTE:
        context->CSSetShader(static_cast<ID3D11ComputeShader *>(object), nullptr, 0);
        break;
    }
}

// The buffers go to slots 0 to count - 1; higher slots keep what they had.
void setStageBuffers(ID3D11DeviceContext *context, int stage, UINT count,
                     ID3D11Buffer *const *buffers) {
    switch (stage) {
    case D3D11Shader::VERTEX:
        context->VSSetConstantBuffers(0, count, buffers);
        break;
    case D3D11Shader::CONTROL:
        context->HSSetConstantBuffers(0, count, buffers);
        break;
    case D3D11Shader::EVALUATE:
        context->DSSetConstantBuffers(0, count, buffers);
        break;
    case D3D11Shader::GEOMETRY:
        context->GSSetConstantBuffers(0, count, buffers);
        break;
    case D3D11Shader::FRAGMENT:
        context->PSSetConstantBuffers(0, count, buffers);
        break;
    case D3D11Shader::COMPUTE:
        context->CSSetConstantBuffers(0, count, buffers);
        break;
    }
}

} // namespace

// A borrowed declaration for geometry stream output. It is read only while the stage is created,
// so it may live on the caller's stack.
struct D3D11Shader::StreamOutput {
    const D3D11_SO_DECLARATION_ENTRY *entries;
    int count;
    int stride;
};

/* Construction.
 */

D3D11Shader::D3D11Shader() {
    clear();
}

D3D11Shader::D3D11Shader(const char *name, const char *defines) : D3D11Shader() {
    // Results are not looked at: a stage whose text is missing or empty is passed over by
    // load_stage, and its getter then gives null.
    for (int stage = 0; stage < NUM_STAGES; stage++)
        load_with_define(stage, name, defines);
}

D3D11Shader::D3D11Shader(const char *vertex, const char *fragment, const char *defines)
    : D3D11Shader() {
    // A null or empty name leaves its stage out, so a vertex-only shader can be made.
    if (vertex && *vertex)
        load_with_define(VERTEX, vertex, defines);
    if (fragment && *fragment)
        load_with_define(FRAGMENT, fragment, defines);
}

D3D11Shader::~D3D11Shader() {
    clear();
}

// One source holds every stage under #ifdef guards of the stage's name.
void D3D11Shader::load_with_define(int stage, const char *name, const char *defines) {
    String list = defines ? defines : "";
    // Defines "A,B" become "A,B,VERTEX" for the vertex stage; null or empty defines become just
    // "VERTEX".
    if (!list.empty())
        list += ",";
    list += STAGES[stage].define;
    if (stage == GEOMETRY)
        loadGeometry(name, list.get());
    else
        load_stage(stage, name, list.get(), nullptr);
}

/* Stages.
 */

int D3D11Shader::loadVertex(const char *name, const char *defines) {
    return load_stage(VERTEX, name, defines, nullptr);
}

int D3D11Shader::loadControl(const char *name, const char *defines) {
    return load_stage(CONTROL, name, defines, nullptr);
}

int D3D11Shader::loadEvaluate(const char *name, const char *defines) {
    return load_stage(EVALUATE, name, defines, nullptr);
}

int D3D11Shader::loadGeometry(const char *name, const char *defines) {
    return loadGeometry(name, nullptr, 0, 0, defines);
}

int D3D11Shader::loadGeometry(const char *name, const D3D11_SO_DECLARATION_ENTRY *entries,
                              int count, int stride, const char *defines) {
    StreamOutput output = {entries, count, stride};
    // Null entries mean a plain geometry shader, whatever count and stride say.
    return load_stage(GEOMETRY, name, defines, entries ? &output : nullptr);
}

int D3D11Shader::loadFragment(const char *name, const char *defines) {
    return load_stage(FRAGMENT, name, defines, nullptr);
}

int D3D11Shader::loadCompute(const char *name, const char *defines) {
    return load_stage(COMPUTE, name, defines, nullptr);
}

// Takes bytecode that is already compiled, so neither the compiler nor the cache is involved.
int D3D11Shader::loadCompute(const char **resource) {
    int size = 0;
    char *code = resource ? Resource::load(resource, size) : nullptr;
    if (code == nullptr) {
        Log::error("D3D11Shader::loadCompute(): can't load resource\n");
        return 0;
    }
    // Only now is the old stage given up: a resource that can't be loaded leaves the former
    // compute shader in place.
    release_stage(COMPUTE);
    // A program whose reflection can't be read keeps its object, as a stage from text does.
    create_stage(COMPUTE, code, size, nullptr);
    delete[] code;
    // The object is tested rather than create_stage's result, which is also 0 when just the
    // reflection failed.
    if (stages[COMPUTE] == nullptr) {
        Log::error("D3D11Shader::loadCompute(): can't create compute shader\n");
        return 0;
    }
    return 1;
}

/* The cache key is the profile followed by the text, so one text compiled for two feature
 * levels is two entries; a stream-output declaration is no part of the bytecode and so of no
 * key. Bytecode the device refuses stays cached: the next run refuses it too, without the
 * compiler's time. A cached entry that the device or the reflection reader refuses is damaged:
 * the text is compiled instead, and not stored again, since the cache would still find the
 * damaged entry first.
 */
int D3D11Shader::load_stage(int stage, const char *name, const char *defines,
                            const StreamOutput *output) {
    char *text = name ? Shader::load(name, defines) : nullptr;
    if (text == nullptr || text[0] == '\0') {
        delete[] text;
        return 0;
    }
    // Comes after the text is known to exist, so a missing or empty source leaves the former stage
    // working. It must come before create_stage, which overwrites the stage's pointer without
    // releasing it.
    release_stage(stage);
    String file, profile;
    int exported = get_parameter("export", text, file);
    // A profile named in the source goes before the stage's own one. With neither, the profile is
    // empty and compile_text reports the compiler's failure.
    if (!get_parameter("profile", text, profile)) {
        const char *own = STAGES[stage].profile();
        profile = own ? own : "";
    }
    // Written before compiling, so the text of a program that fails to compile can be looked at
    // too.
    if (exported)
        save(file.get(), text);
    String key = profile;
    key += text;
    int size = 0;
    void *code = load_cache(key.get(), size);
    bool cached = code != nullptr;
    if (cached && !create_stage(stage, code, size, output)) {
        // create_stage may have failed after making the object, with only its reflection unread;
        // that object and any buffers made for it must go before the second attempt.
        release_stage(stage);
        ::operator delete(code);
        code = nullptr;
    }
    // Null here means either that the cache had nothing or that its entry was refused above;
    // cached tells the two apart for the save.
    if (code == nullptr && compile_text(stage, name, defines, profile, text, code, size)) {
        if (!cached)
            save_cache(key.get(), code, size);
        create_stage(stage, code, size, output);
    }
    ::operator delete(code);
    delete[] text;
    // Says that the source gave a text, not that it compiled or that the device took it: the
    // stage's getter is null when there is no object.
    return 1;
}

// Gives bytecode in memory from ::operator new, which load_stage frees the same way as bytecode
// from the cache. On a result of 0, code and size are left as they were.
int D3D11Shader::compile_text(int stage, const char *name, const char *defines,
                              const String &profile, const char *text, void *&code,
                              int &size) const {
    const Stage &own = STAGES[stage];
    if (d3d11.D3DCompile == nullptr) {
        Log::error("D3D11Shader::%s(): can't find \"D3DCompile\" function\n", own.function);
        return 0;
    }
    ID3DBlob *blob = nullptr;
    ID3DBlob *errors = nullptr;
    const char *shown = get_file_name(name);
    // No macros are passed, as the defines went to Shader::load with the name. There is no include
    // handler either, so an #include still in the text is a compile error. Each stage's entry
    // point is "main".
    HRESULT result = d3d11.D3DCompile(text, strlen(text), shown, nullptr, nullptr, "main",
                                      profile.get(), COMPILE_FLAGS, 0, &blob, &errors);
    // Warnings come with success; a failure without text (a profile the compiler lacks) still
    // says why.
    String message;
    if (errors) {
        message = blobText(errors);
        errors->Release();
    } else if (FAILED(result)) {
        message.printf("can't compile for \"%s\" profile: 0x%08x\n", profile.get(),
                       unsigned(result));
    }
    // Warnings take this path too, so a message in the log doesn't mean that the stage failed.
    if (!message.empty()) {
        if (defines)
            Log::error("D3D11Shader::%s(): error in \"%s\" file\ndefines: %s\n%s", own.function,
                       shown, defines, message.get());
        else
            Log::error("D3D11Shader::%s(): error in \"%s\" file\n%s", own.function, shown,
                       message.get());
    }
    // The blob decides, not the result code: without bytecode there is nothing to cache or create.
    if (blob == nullptr)
        return 0;
    size = int(blob->GetBufferSize());
    code = ::operator new(size_t(size > 0 ? size : 1));
    memcpy(code, blob->GetBufferPointer(), size_t(size));
    blob->Release();
    return 1;
}

// A refusal leaves the stage null without a message, as the device gives no text. 1 when the
// stage object exists and its reflection was read.
int D3D11Shader::create_stage(int stage, const void *code, int size, const StreamOutput *output) {
    ID3D11Device *device = D3D11Ext::getDevice();
    // The stage is left untouched here; both callers have released it before, so it stays null.
    if (device == nullptr)
        return 0;
    SIZE_T length = SIZE_T(size);
    ID3D11DeviceChild *object = nullptr;
    // The stage interfaces derive singly from ID3D11DeviceChild, so one base pointer can receive
    // any of them. The result codes are not read, as an object still null marks the refusal.
    switch (stage) {
    case VERTEX:
        device->CreateVertexShader(code, length, nullptr,
                                   reinterpret_cast<ID3D11VertexShader **>(&object));
        break;
    case CONTROL:
        device->CreateHullShader(code, length, nullptr,
                                 reinterpret_cast<ID3D11HullShader **>(&object));
        break;
    case EVALUATE:
        device->CreateDomainShader(code, length, nullptr,
                                   reinterpret_cast<ID3D11DomainShader **>(&object));
        break;
    case GEOMETRY:
        if (output) {
            UINT stride = UINT(output->stride);
            // One output buffer with one stride in bytes; stream 0 also goes on to the rasterizer.
            device->CreateGeometryShaderWithStreamOutput(
                code, length, output->entries, UINT(output->count), &stride, 1, 0, nullptr,
                reinterpret_cast<ID3D11GeometryShader **>(&object));
        } else {
            device->CreateGeometryShader(code, length, nullptr,
                                         reinterpret_cast<ID3D11GeometryShader **>(&object));
        }
        break;
    case FRAGMENT:
        device->CreatePixelShader(code, length, nullptr,
                                  reinterpret_cast<ID3D11PixelShader **>(&object));
        break;
    case COMPUTE:
        device->CreateComputeShader(code, length, nullptr,
                                    reinterpret_cast<ID3D11ComputeShader **>(&object));
        break;
    }
    // Stored before the reflection is read, so a program with unreadable reflection returns 0 yet
    // keeps its object. load_stage drops it when the bytecode was cached and keeps it when freshly
    // compiled.
    stages[stage] = object;
    return object && create_buffers(stage, code, size);
}

/* A stage loaded again gives up its object, its buffers and its parameters' entries; the
 * parameters themselves stay, as another stage may hold them.
 */
void D3D11Shader::release_stage(int stage) {
    if (stages[stage]) {
        stages[stage]->Release();
        stages[stage] = nullptr;
    }
    // The shadow memory and the Direct3D buffer of each entry are given up by hand before the list
    // itself is emptied.
    for (Buffer &buffer : buffers[stage]) {
        delete[] buffer.shadow;
        if (buffer.buffer)
            buffer.buffer->Release();
    }
    buffers[stage].destroy();
    for (int i = 0; i < num_parameters; i++)
        parameters[i].entries[stage].buffer = -1;
    // Only this stage's bit goes: for stage 2 the mask clears the value 4 and leaves the other
    // stages' bits.
    dirty &= ~(1 << stage);
}

// Nothing is left to do, since each stage is compiled as it is loaded.
int D3D11Shader::compile() {
    return 1;
}

/* Clearing.
 */

void D3D11Shader::clear() {
    // Set to 0 first, so the loops in release_stage have no parameters to go through: they are all
    // dropped, unlike when a single stage is loaded again.
    num_parameters = 0;
    too_many_reported = 0;
    names.clear();
    // Each byte becomes 0xFE, so a signed entry of any width reads as negative.
    memset(slots, -2, sizeof(slots));
    for (int stage = 0; stage < NUM_STAGES; stage++)
        release_stage(stage);
    dirty = 0;
}

// The Direct3D objects outlive a lost device: they are released all the same.
void D3D11Shader::destroy() {
    clear();
}

/* Switches between shaders. The context keeps the stages a shader lacks.
 */

void D3D11Shader::bind() {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        // Skipped stages keep the previous shader's object on the context; unbindTo on that shader
        // is what takes it off.
        if (stages[stage] == nullptr)
            continue;
        setStageShader(context, stage, stages[stage]);
        const Vector<Buffer> &list = buffers[stage];
        // A stage without constant buffers leaves those already bound to it alone.
        if (list.size() == 0)
            continue;
        ID3D11Buffer *slots_buffers[D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT] = {};
        int count = 0;
        // The place in the list is the slot number. Buffers beyond the slots that the API offers
        // are not bound.
        for (; count < list.size() && count < int(std::size(slots_buffers)); count++)
            slots_buffers[count] = list[count].buffer;
        setStageBuffers(context, stage, UINT(count), slots_buffers);
    }
}

void D3D11Shader::unbind() {
    unbindTo(nullptr);
}

// The previous shader makes no difference: every stage this one has is set again, with its
// buffers.
void D3D11Shader::bindFrom(D3D11Shader *) {
    bind();
}

void D3D11Shader::unbindTo(D3D11Shader *next) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        // Stages that next has are left for its own bind to replace. Going from vertex, geometry
        // and fragment to vertex and fragment clears geometry alone, which would otherwise go on
        // running in the next shader's draws. With a null next, all the stages of this shader are
        // cleared.
        if (stages[stage] && (next == nullptr || next->stages[stage] == nullptr))
            setStageShader(context, stage, nullptr);
    }
}

// The casts in these getters rest on create_stage storing each object under the stage it was made
// for. They add no reference: the pointer is good until the stage is loaded again or cleared, and
// null when there is no object.
ID3D11VertexShader *D3D11Shader::getVertexShader() const {
    return static_cast<ID3D11VertexShader *>(stages[VERTEX]);
}

ID3D11HullShader *D3D11Shader::getControlShader() const {
    return static_cast<ID3D11HullShader *>(stages[CONTROL]);
}

ID3D11DomainShader *D3D11Shader::getEvaluateShader() const {
    return static_cast<ID3D11DomainShader *>(stages[EVALUATE]);
}

ID3D11GeometryShader *D3D11Shader::getGeometryShader() const {
    return static_cast<ID3D11GeometryShader *>(stages[GEOMETRY]);
}

ID3D11PixelShader *D3D11Shader::getFragmentShader() const {
    return static_cast<ID3D11PixelShader *>(stages[FRAGMENT]);
}

ID3D11ComputeShader *D3D11Shader::getComputeShader() const {
    return static_cast<ID3D11ComputeShader *>(stages[COMPUTE]);
}

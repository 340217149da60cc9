/* D3D11Shader: the Direct3D 11 form of a shader, up to six stage objects (vertex, control =
 * hull, evaluate = domain, geometry, fragment = pixel, compute) with one table of parameters
 * that lives in the stages' constant buffers.
 *
 * A stage loader preprocesses its HLSL with the defines (Shader::load), takes the directives
 * "export NAME" (the text written out without its directives) and "profile PROFILE" (a target
 * other than the feature level's) out of it, and looks the profile followed by the text up in
 * the shader cache; only a miss calls D3DCompile (source name "memory" for text, entry "main",
 * column-major, strict, unoptimised), whose bytecode is stored before the device sees it. The
 * result is 1 whenever there was text, whatever the compiler or the device said: their errors
 * are logged, and the stage stays null. Direct3D 11 has no link step: compile returns 1.
 *
 * Once a stage object exists, its bytecode's reflection chunk ("RDEF" in the "DXBC" container)
 * gives the stage's constant buffers: each gets a device buffer and a shadow copy (preset to
 * 0xFF), and every variable the program uses becomes a parameter, one per name over all stages
 * with an entry {buffer, word offset, word size} per stage. The reader trusts no offset or count
 * of the bytecode, which also comes from the cache file and from embedded resources.
 *
 * Values go into the shadows only where they differ: values of up to four words are compared
 * with the last one set before any stage is touched; longer ones against each shadow. Array
 * elements of one to three words sit four words apart, and no write passes the variable's end.
 * flush uploads every changed buffer whole, once. setParameter replaces whole buffers at once
 * with the caller's bytes (at most the buffer's size, the rest from the shadow).
 *
 * A shader has at most 64 parameters; the 65th name is not entered (logged once). Names are
 * looked up once: the map remembers absent names as -1, and the 256 slots let a call site keep
 * an index (-2 until looked up).
 *
 * Rules of use:
 * - Main thread only, with D3D11Ext holding the device (and D3D11Wrapper the compiler).
 * - The render state switches shaders with bind (none was bound), unbind (none will be), and
 *   unbindTo then bindFrom between two; flush before drawing.
 * - Loading a stage that already has an object replaces it and its buffers; clear empties the
 *   whole shader, which can then be loaded anew.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "render/resources/Shader.h"

struct ID3D11Buffer;
struct ID3D11ComputeShader;
struct ID3D11DeviceChild;
struct ID3D11DomainShader;
struct ID3D11GeometryShader;
struct ID3D11HullShader;
struct ID3D11PixelShader;
struct ID3D11VertexShader;
struct D3D11_SO_DECLARATION_ENTRY;
class D3D11Reflection;

class D3D11Shader : public Shader {
public:
    enum {
        VERTEX = 0,
        CONTROL,
        EVALUATE,
        GEOMETRY,
        FRAGMENT,
        COMPUTE,
        NUM_STAGES,
    };

    enum {
        NUM_SLOTS = 256,
        MAX_PARAMETERS = 64,
    };

    D3D11Shader();
    // Every stage from one source, each under its own define (VERTEX, CONTROL, ...).
    D3D11Shader(const char *name, const char *defines);
    // A vertex and a fragment source, either may be null.
    D3D11Shader(const char *vertex, const char *fragment, const char *defines);
    ~D3D11Shader() override;

    int loadVertex(const char *name, const char *defines) override;
    int loadControl(const char *name, const char *defines) override;
    int loadEvaluate(const char *name, const char *defines) override;
    int loadGeometry(const char *name, const char *defines) override;
    int loadFragment(const char *name, const char *defines) override;
    int loadCompute(const char *name, const char *defines) override;
    // With stream output into one buffer of the stride when entries is not null.
    int loadGeometry(const char *name, const D3D11_SO_DECLARATION_ENTRY *entries, int count,
                     int stride, const char *defines);
    // From an embedded resource of compiled compute bytecode.
    int loadCompute(const char **resource);

    int compile() override;
    void clear() override;
    void destroy() override;

    int findParameter(const char *name, int slot) override;
    int findParameter(const char *name) override;
    int getParameter(int slot) override;

    using Shader::setParameter;
    using Shader::setParameterBool;
    using Shader::setParameterFloat;
    using Shader::setParameterFloatArray;
    using Shader::setParameterInt;
    void setParameterBool(int index, int value) override;
    void setParameterInt(int index, const int *value, int size) override;
    void setParameterFloat(int index, const float *value, int size) override;
    void setParameterFloatArray(int index, const float *value, int size, int count) override;
    // Replaces each stage's whole buffer that holds the parameter, from its start.
    void setParameter(int index, const void *value, int bytes) override;

    // Uploads the constant buffers that changed.
    void flush() override;

    void bind();
    void unbind();
    void bindFrom(D3D11Shader *previous);
    void unbindTo(D3D11Shader *next);

    ID3D11VertexShader *getVertexShader() const;
    ID3D11HullShader *getControlShader() const;
    ID3D11DomainShader *getEvaluateShader() const;
    ID3D11GeometryShader *getGeometryShader() const;
    ID3D11PixelShader *getFragmentShader() const;
    ID3D11ComputeShader *getComputeShader() const;

    // For tests: the stages whose shadows changed since the last upload (bit 1 << stage).
    int getDirtyStages() const { return dirty; }

private:
    struct Buffer {
        unsigned int *shadow; // null for entries that are no constant buffer
        short size;           // in 32-bit words
        short low;            // the changed words, none when low >= high
        short high;
        ID3D11Buffer *buffer;
    };

    struct Entry {
        short buffer; // -1 when the stage has no such variable
        short offset; // in 32-bit words
        short size;
    };

    struct Parameter {
        Entry entries[NUM_STAGES];
        unsigned int cache[4];
    };

    struct StreamOutput;

    int load_stage(int stage, const char *name, const char *defines, const StreamOutput *output);
    void load_with_define(int stage, const char *name, const char *defines);
    // Compiles the text into code, logging the compiler's text; 0 on failure.
    int compile_text(int stage, const char *name, const char *defines, const String &profile,
                     const char *text, void *&code, int &size) const;
    int create_stage(int stage, const void *code, int size, const StreamOutput *output);
    void release_stage(int stage);

    // 1 when the reflection was read.
    int create_buffers(int stage, const void *code, int size);
    void add_buffer(int stage, const D3D11Reflection &reflection, int index);
    int add_parameter(const char *name);

    Parameter *get(int index);
    void write(int index, const void *value, int size, int count);
    void write_words(int stage, Buffer &buffer, int offset, const void *words, int count);
    void upload(const Buffer &buffer, const void *data) const;

    Parameter parameters[MAX_PARAMETERS];
    int num_parameters = 0;
    int too_many_reported = 0;
    Map<String, int> names;
    signed char slots[NUM_SLOTS];
    ID3D11DeviceChild *stages[NUM_STAGES] = {};
    int dirty = 0;
    Vector<Buffer> buffers[NUM_STAGES];
};

/* D3D9Shader: the Direct3D 9 form of a shader, a vertex and a pixel stage, each with the D3DX
 * constant table that names its parameters.
 *
 * A stage loader preprocesses its text with the defines (Shader::load). A text that begins with
 * "vs." ("ps." for the pixel stage) is shader assembly: D3DXAssembleShader, no cache, no
 * constant table and so no named parameters. Any other text is HLSL: the directives "export
 * NAME" (the text written out without its directives) and "profile PROFILE" (a target other
 * than the device's) come out of it, and the profile followed by the text is looked up in the
 * shader cache; only a miss calls D3DXCompileShader (entry "main", backwards compatible,
 * unoptimised), whose code is stored before the device sees it. Cached code that is not a
 * whole program of the stage (D3D9Bytecode) is compiled anew and not stored again. The result is 1
 * whenever there was text: the compiler's errors are logged and the stage stays null.
 *
 * D3DX's compiler answers success with unusable code when its back end gives up on a feature it
 * lacks; error text that reports an error therefore fails the compile, whatever the result
 * code: the stage stays null and nothing is cached.
 *
 * Parameters are records of the two stages' handles (null where a stage lacks the name) and the
 * last value sent for values of at most four words; a set equal to it reaches no stage. bind
 * marks every cached value stale (first word 0x5555), since another shader may have written the
 * device's constants in between. A shader has at most 64 parameters: the 65th name is not
 * entered (logged once). Names are looked up once: the map remembers absent names as -1, and
 * the 256 slots let a call site keep an index (-2 until looked up).
 *
 * Rules of use:
 * - Main thread only, with D3D9Ext holding the device (and D3D9Wrapper the D3DX functions).
 * - The render state switches shaders with bind (none was bound), unbind (none will be), and
 *   unbindTo then bindFrom between two. Values go to the device at once: flush does nothing.
 * - destroy releases the stages like clear (a lost device's owner loads them again, from the
 *   cache); loading a stage that already has an object replaces it.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "render/resources/Shader.h"

struct IDirect3DPixelShader9;
struct IDirect3DVertexShader9;
struct ID3DXConstantTable;

class D3D9Shader : public Shader {
public:
    enum {
        VERTEX = 0,
        FRAGMENT,
        NUM_STAGES,
    };

    enum {
        NUM_SLOTS = 256,
        MAX_PARAMETERS = 64,
    };

    D3D9Shader();
    // Both stages from one source, each under its own define (VERTEX, FRAGMENT).
    D3D9Shader(const char *name, const char *defines);
    // A vertex and a fragment source, either may be null.
    D3D9Shader(const char *vertex, const char *fragment, const char *defines);
    ~D3D9Shader() override;

    int loadVertex(const char *name, const char *defines) override;
    int loadFragment(const char *name, const char *defines) override;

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
    // Sixteen floats are a column-major matrix, sent transposed.
    void setParameterFloat(int index, const float *value, int size) override;
    void setParameterFloatArray(int index, const float *value, int size, int count) override;
    // The bytes as floats, never cached.
    void setParameter(int index, const void *value, int bytes) override;

    void bind();
    void unbind();
    void bindFrom(D3D9Shader *previous);
    void unbindTo(D3D9Shader *next);

    IDirect3DVertexShader9 *getVertexShader() const { return vertex_shader; }
    IDirect3DPixelShader9 *getFragmentShader() const { return fragment_shader; }
    ID3DXConstantTable *getConstantTable(int stage) const;

private:
    // A first cache word that marks the value stale: the next set is sent whatever it is.
    static constexpr unsigned int UNCACHED = 0x5555;

    struct Parameter {
        const char *handles[NUM_STAGES]; // D3DXHANDLE, null when the stage lacks the name
        unsigned int cache[4];
        int used;
    };

    enum {
        CACHE_MISS = 0,
        CACHE_HIT,
        CACHE_DAMAGED,
    };

    int load_stage(int stage, const char *name, const char *defines);
    void load_with_define(int stage, const char *name, const char *defines);
    // The stage's object and table from code: from the cache, the assembler or the compiler.
    void create_stage(int stage, const void *code, ID3DXConstantTable *table);
    int load_cached(int stage, const char *key);
    void assemble(int stage, const char *name, const char *defines, const char *text);
    // Stores the code under the key unless the key is null.
    void compile_text(int stage, const char *name, const char *defines, const char *profile,
                      const char *key, const char *text);
    void report(int stage, const char *name, const char *defines, const String &messages) const;
    void release_stage(int stage);

    Parameter *get(int index);
    // 1 when the value differs from the cached one (which then holds it).
    static int update_cache(Parameter &parameter, const void *value, int words);
    template <class Send>
    void send(const Parameter &parameter, Send function) const;

    Parameter parameters[MAX_PARAMETERS];
    int num_parameters = 0;
    int too_many_reported = 0;
    Map<String, int> names;
    signed char slots[NUM_SLOTS];
    IDirect3DVertexShader9 *vertex_shader = nullptr;
    IDirect3DPixelShader9 *fragment_shader = nullptr;
    ID3DXConstantTable *tables[NUM_STAGES] = {};
};

/* Shader: the graphics-API-independent base of a shader program.
 *
 * A back end (null, OpenGL, Direct3D 9, Direct3D 11) derives from it, loads each programmable
 * stage from a file or from text in memory, links them with compile and sets parameters by
 * index. The base supplies what every back end shares:
 * - load: the source run through the engine's preprocessor with a list of defines;
 * - get_parameter: a directive (a name, blanks, a value) read out of the text and removed;
 * - save: a processed text written out (the "export" directive), below the cache path only;
 * - strip_float_suffixes: "1.5f" becomes "1.5" for GLSL compilers that refuse the suffix;
 * - the by-name parameter setters, which look the name up and log a missing one;
 * - the shader cache: compiled code kept in one file for the whole process, so that the
 *   Direct3D back ends skip compiling a source they have seen. Its file (little-endian):
 *   blocks {"sc01", int32 size, size bytes} from offset 0, then the index of count entries
 *   {uint32 CRC-32 of the key, int32 key length, int32 block offset}, then int32 count.
 *
 * A stage loader of a back end calls load (stopping on a null or empty text), on OpenGL
 * strip_float_suffixes, get_parameter "export" (and "profile" on Direct3D 11), save when an
 * export name was found, then on Direct3D load_cache with its key, compiling and calling
 * save_cache on a miss.
 *
 * Rules of use:
 * - Texts returned by load and code returned by load_cache are new; free them with delete[]
 *   (load) and ::operator delete (load_cache).
 * - The cache reader trusts nothing in the file: counts, offsets and sizes are checked against
 *   its length, and a bad file is a logged miss. A failed read or write drops the in-memory
 *   index, so the next lookup reads the file again.
 * - save refuses absolute names and names with a ".." component: shader text names the file.
 * - A back end that overrides the by-index setters brings the by-name ones back into its
 *   scope with using-declarations.
 * - Everything here, the cache included, belongs to the rendering thread; nothing is locked.
 */

#pragma once

#include "render/resources/Identifier.h"

class String;

class Shader : public Identifier<Shader> {
public:
    Shader() = default;
    virtual ~Shader() = default;

    // Stages: 1 when loaded. The base supports none.
    virtual int loadVertex(const char *name, const char *defines);
    virtual int loadControl(const char *name, const char *defines);
    virtual int loadEvaluate(const char *name, const char *defines);
    virtual int loadGeometry(const char *name, const char *defines);
    virtual int loadFragment(const char *name, const char *defines);
    virtual int loadCompute(const char *name, const char *defines);

    // Links the loaded stages; clear releases the program, destroy forgets it (device lost).
    virtual int compile() = 0;
    virtual void clear() = 0;
    virtual void destroy() = 0;

    // Parameter indices: -1 when the program has no parameter of that name. The slot form
    // remembers the index at position slot, where getParameter finds it again.
    virtual int findParameter(const char *name, int slot) = 0;
    virtual int findParameter(const char *name) = 0;
    virtual int getParameter(int slot) = 0;

    virtual void setParameterBool(const char *name, int value);
    virtual void setParameterBool(int index, int value) = 0;
    virtual void setParameterInt(const char *name, const int *value, int size);
    virtual void setParameterInt(int index, const int *value, int size) = 0;
    virtual void setParameterFloat(const char *name, const float *value, int size);
    virtual void setParameterFloat(int index, const float *value, int size) = 0;
    virtual void setParameterFloatArray(const char *name, const float *value, int size,
                                        int count);
    virtual void setParameterFloatArray(int index, const float *value, int size, int count) = 0;
    // A block of vec4 values.
    virtual void setParameter(const char *name, const void *value, int bytes);
    virtual void setParameter(int index, const void *value, int bytes) = 0;

    // Sends pending parameter changes to the device.
    virtual void flush();

    // Source handling shared by the back ends.
    static char *load(const char *name, const char *defines);
    static int get_parameter(const char *name, char *text, String &value);
    static int save(const char *name, const char *text);
    static const char *get_file_name(const char *name);
    static void strip_float_suffixes(char *text);

    // The folder below which save writes: the engine's cache path ("" is the working folder).
    static void setCachePath(const char *path);
    static const char *getCachePath();

    // The shader cache. A null or empty name turns it off.
    static void setCacheName(const char *name);
    static const char *getCacheName();
    static void *load_cache(const char *key, int &size);
    static void save_cache(const char *key, const void *data, int size);

private:
    // The index of a named parameter for a by-name setter; -1 after the setter's error.
    int find_named(const char *function, const char *name);
};

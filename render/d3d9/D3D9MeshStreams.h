/* D3D9MeshStreams: what all meshes of one Direct3D 9 mesh class share: the declaration last
 * set (so that unchanged ones are not set again), and the instance buffer, floats 0, 1, 2, ...
 * on stream 1 that give an instanced draw its instance number.
 *
 * Instanced drawing works through stream frequencies: stream 0 repeats the indexed data for
 * every instance, stream 1 steps once per instance. They stay set after an instanced draw
 * until a plain declaration (setPlain) or forget puts both back to 1, so a run of instanced
 * draws sets them once.
 *
 * The buffer grows to twice a count it cannot hold, made anew, filled and bound on stream 1;
 * a failed lock logs the class's message.
 *
 * The class's vertex declarations live here too, made from its element lists on first use.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device; one object per class, whose
 * live meshes count themselves in (retain / drop): the last one to go releases the
 * declarations and the buffer. A dynamic mesh, whose declarations are its own, gives none.
 */

#pragma once

struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexBuffer9;
struct _D3DVERTEXELEMENT9;

class D3D9MeshStreams {
public:
    static constexpr int MAX_DECLARATIONS = 4;

    // The class's declarations by their element lists (num at most MAX_DECLARATIONS).
    D3D9MeshStreams(const char *lock_message, const _D3DVERTEXELEMENT9 *const *elements, int num)
        : lock_message(lock_message), elements(elements), num_declarations(num) {}

    // Makes the declarations that are missing.
    void createDeclarations();
    IDirect3DVertexDeclaration9 *getDeclaration(int index) const { return declarations[index]; }

    // A plain declaration: both frequencies back to 1 after instancing; set when it changes.
    void setPlain(IDirect3DVertexDeclaration9 *declaration);
    // An instanced declaration over num instances; 0 when the instance buffer is missing.
    int setInstanced(IDirect3DVertexDeclaration9 *declaration, int num);
    // Frequencies back to 1 when the current declaration is instanced; forgets it.
    void forget();
    // The instance buffer holds at least num entries; 0 when it could not be made.
    int reserveInstances(int num);
    IDirect3DVertexBuffer9 *getInstanceBuffer() const { return instances; }
    int getInstanceCapacity() const { return capacity; }

    void retain() { live++; }
    // 1 when the last live mesh went.
    int drop();
    // Releases the declarations and the instance buffer (device lost, or the last mesh).
    void release();

private:
    const char *lock_message;
    const _D3DVERTEXELEMENT9 *const *elements;
    int num_declarations;
    IDirect3DVertexDeclaration9 *declarations[MAX_DECLARATIONS] = {};
    IDirect3DVertexDeclaration9 *current = nullptr;
    int current_instanced = 0;
    IDirect3DVertexBuffer9 *instances = nullptr;
    int capacity = 0;
    int live = 0;
};

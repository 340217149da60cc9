/* D3D11Buffer: one Direct3D 11 buffer that shaders read and write outside the vertex and index
 * paths (the compute skinning's bones, vertices and output), filled and read from the CPU.
 *
 * The CPU access given at construction picks the usage: write (D3D11_CPU_ACCESS_WRITE) makes a
 * dynamic buffer that is mapped with discard for writing, read (D3D11_CPU_ACCESS_READ) a staging
 * buffer mapped for reading, none a default buffer; write wins when both bits are given. A
 * transfer that the usage does not allow goes through a staging copy made on its first need and
 * kept as long as the buffer. A write through the staging copy sends the whole copy: bytes past
 * the written range are what the copy held before (the buffer's contents at the last read).
 *
 * A stride makes the buffer structured and its views structured views of size / stride
 * elements. Without one, both views are raw views of size / 4 32-bit words; the buffer then
 * allows raw views whenever it is bound to shaders at all.
 *
 * Rules of use:
 * - Main thread only, with D3D11Ext holding the device.
 * - End a mapping with unmapData before the next mapData; a write through staging reaches the
 *   buffer at unmapData.
 * - The views belong to the buffer and last until it is released (setSize with another size,
 *   recreate, the destructor): fetch them again after those.
 */

#pragma once

struct ID3D11Buffer;
struct ID3D11ShaderResourceView;
struct ID3D11UnorderedAccessView;

class D3D11Buffer {
public:
    enum {
        MAP_READ = 1,
        MAP_WRITE = 2,
    };

    // bind: D3D11_BIND_* bits; access: 0, D3D11_CPU_ACCESS_WRITE or D3D11_CPU_ACCESS_READ;
    // stride: bytes of one structure, 0 when not structured.
    D3D11Buffer(int bind, int access, int stride, int size);
    virtual ~D3D11Buffer();
    D3D11Buffer(const D3D11Buffer &) = delete;
    D3D11Buffer &operator=(const D3D11Buffer &) = delete;

    // 1 when the buffer has the size; another size makes a new, empty buffer. Size 0 leaves none.
    int setSize(int size);
    int getSize() const { return size; }
    ID3D11Buffer *getBuffer() const { return buffer; }

    // Size bytes (0 = the whole buffer) to or from the buffer's start; 1 or 0.
    int setData(const void *data, int size);
    int getData(void *data, int size);

    // Maps the whole buffer for MAP_READ or MAP_WRITE and points at offset; size 0 means up to
    // the end. Null on failure.
    void *mapData(int type, int offset, int size);
    int unmapData();

    ID3D11ShaderResourceView *getShaderResourceView();
    ID3D11UnorderedAccessView *getUnorderedAccessView();

    // A new buffer of the same size after the device's objects were lost; contents are gone.
    int recreate();

private:
    void release();
    ID3D11Buffer *getStaging();
    void *mapTarget(const char *function, bool direct, int map);
    bool checkUnmapped(const char *function) const;
    bool canRead() const;
    bool canWrite() const;
    int getElements() const;

    int bind = 0;
    int access = 0;
    int stride = 0;
    int size = 0;
    ID3D11Buffer *buffer = nullptr;
    ID3D11Buffer *staging = nullptr;
    int mapped = 0;
    ID3D11Buffer *mapped_buffer = nullptr;
    ID3D11ShaderResourceView *resource_view = nullptr;
    ID3D11UnorderedAccessView *access_view = nullptr;
};

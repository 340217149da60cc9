/*
 * Walks the container from the outside in: read() finds the reflection chunk, read_chunk() steps
 * through its buffer records, and read_buffer() adds each buffer and its variables to the two
 * public lists. All access goes through Bytes, whose offsets count from the start of its own
 * range, so offsets inside the chunk are relative to the chunk. A failure at any depth returns 0
 * up to read(), which empties both lists.
 */
#include "render/d3d11/D3D11Reflection.h"

#include "corelib/Log.h"

#include <cstring>

namespace {

constexpr unsigned int MAGIC_DXBC = 0x43425844;
constexpr unsigned int MAGIC_RDEF = 0x46454452;
// Variable records grew by the texture and sampler ranges with shader model 5.0.
constexpr unsigned int VERSION_5_0 = 0x500;
constexpr size_t BUFFER_RECORD = 24;
constexpr size_t VARIABLE_RECORD_4 = 24;
constexpr size_t VARIABLE_RECORD_5 = 40;

} // namespace

/* Bytes with the reads they allow: every read is checked against the length.
 */
class D3D11Reflection::Bytes {
public:
    Bytes(const void *data, size_t length)
        : data(static_cast<const unsigned char *>(data)), length(length) {}

    // Subtracts rather than adds, so a huge offset cannot wrap round and appear to fit.
    bool fits(size_t offset, size_t size) const {
        return offset <= length && size <= length - offset;
    }
    // count records of size bytes from offset on.
    bool fits(size_t offset, size_t count, size_t size) const {
        // The division comes first so that count * size cannot overflow; size must not be 0.
        return count <= length / size && fits(offset, count * size);
    }
    bool word(size_t offset, unsigned int &value) const {
        if (!fits(offset, 4))
            return false;
        const unsigned char *b = data + offset;
        value = unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 | unsigned(b[3]) << 24;
        return true;
    }
    // 0 outside the bytes; callers check the record's extent first.
    unsigned int at(size_t offset) const {
        unsigned int value = 0;
        word(offset, value);
        return value;
    }
    // A zero-terminated text that ends inside the bytes, or null.
    const char *text(size_t offset) const {
        if (offset >= length || memchr(data + offset, 0, length - offset) == nullptr)
            return nullptr;
        return reinterpret_cast<const char *>(data + offset);
    }
    // Makes no check of its own: the caller must have tested the range with fits(), as read()
    // does.
    Bytes part(size_t offset, size_t size) const { return Bytes(data + offset, size); }

private:
    const unsigned char *data;
    size_t length;
};

int D3D11Reflection::read(const void *code, size_t length) {
    buffers.clear();
    variables.clear();
    // Null code becomes zero bytes, so the first word() fails and the call ends as a wrong magic
    // of 0x0.
    Bytes bytes(code, code ? length : 0);
    unsigned int magic = 0;
    if (!bytes.word(0, magic) || magic != MAGIC_DXBC) {
        Log::error("D3D11Shader::create_buffers(): wrong magic 0x%x\n", magic);
        return 0;
    }
    unsigned int count = 0;
    // The chunk count is at byte 28 and the table of chunk offsets starts at 32. Each chunk is a
    // tag word, a size word and then its data, hence the + 4 and + 8 below.
    if (bytes.word(28, count) && bytes.fits(32, count, 4)) {
        for (unsigned int i = 0; i < count; i++) {
            size_t offset = bytes.at(32 + size_t(i) * 4);
            unsigned int size = 0;
            if (!bytes.word(offset + 4, size) || !bytes.fits(offset + 8, size))
                break;
            if (bytes.at(offset) == MAGIC_RDEF) {
                if (read_chunk(bytes.part(offset + 8, size)))
                    return 1;
                // The search ends at the first reflection chunk, even when it can't be read.
                break;
            }
        }
    }
    // read_chunk() may have added some records before it failed, so the lists are emptied again.
    buffers.clear();
    variables.clear();
    Log::error("D3D11Shader::create_buffers(): can't find reflection chunk\n");
    return 0;
}

int D3D11Reflection::read_chunk(const Bytes &chunk) {
    unsigned int count = 0, offset = 0, version = 0;
    if (!chunk.word(0, count) || !chunk.word(4, offset) || !chunk.word(16, version) ||
        !chunk.fits(offset, count, BUFFER_RECORD))
        return 0;
    // Only the low 16 bits count as version: 0x401 steps by 24 bytes, 0x500 by 40.
    size_t stride = (version & 0xffff) >= VERSION_5_0 ? VARIABLE_RECORD_5 : VARIABLE_RECORD_4;
    for (unsigned int i = 0; i < count; i++) {
        if (!read_buffer(chunk, offset + size_t(i) * BUFFER_RECORD, stride))
            return 0;
    }
    return 1;
}

// Only constant buffers' variables are read; a record of another kind stays without them.
int D3D11Reflection::read_buffer(const Bytes &chunk, size_t record, size_t stride) {
    // first is the length of the variable list so far, so a buffer's variables lie together from
    // there on.
    Buffer buffer = {chunk.at(record + 20), chunk.at(record + 12), variables.size(), 0};
    if (buffer.kind == CONSTANT_BUFFER) {
        unsigned int count = chunk.at(record + 4);
        size_t offset = chunk.at(record + 8);
        if (buffer.size > MAX_BUFFER_BYTES || buffer.size % 4 != 0 ||
            !chunk.fits(offset, count, stride))
            return 0;
        for (unsigned int i = 0; i < count; i++) {
            size_t at = offset + size_t(i) * stride;
            Variable variable = {chunk.text(chunk.at(at)), chunk.at(at + 4), chunk.at(at + 8),
                                 chunk.at(at + 12)};
            // The offset is tested first so that the subtraction can't wrap: in a 64-byte buffer,
            // a variable at 48 may have at most 16 bytes.
            if (variable.name == nullptr || variable.offset > buffer.size ||
                variable.size > buffer.size - variable.offset)
                return 0;
            variables.append(variable);
        }
        buffer.count = int(count);
    }
    buffers.append(buffer);
    return 1;
}

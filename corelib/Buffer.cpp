#include "corelib/Buffer.h"

#include "corelib/Log.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// Blocks of up to this many bytes are packed and unpacked on the stack.
constexpr int BUFFER_STACK_SIZE = 4096;

// Deflate cannot expand data by more than this factor, so a stored uncompressed size above it
// times the compressed size is damage, refused before the buffer is sized for it.
constexpr long long BUFFER_MAX_INFLATE_RATIO = 1032;

size_t saturatedProduct(size_t size, size_t nmemb) {
    size_t bytes;
    return __builtin_mul_overflow(size, nmemb, &bytes) ? SIZE_MAX : bytes;
}

} // namespace

struct Buffer::Block {
    int size = 0;
    int capacity = 0;
    unsigned char *data = nullptr;
    int position = 0;
};

Buffer::Buffer() : block(new Block) {}

Buffer::~Buffer() {
    delete[] block->data;
    delete block;
}

/******************************************************************************\
*
* Storage
*
\******************************************************************************/

void Buffer::reallocate(int capacity) {
    unsigned char *data = new unsigned char[capacity];
    if (block->size > 0) {
        memcpy(data, block->data, block->size);
    }
    delete[] block->data;
    block->data = data;
    block->capacity = capacity;
}

void Buffer::allocate(int size) {
    if (block->capacity < size) {
        reallocate(size);
    }
}

void Buffer::reserve(int size) {
    if (block->capacity < size) {
        reallocate(static_cast<int>(std::min(2LL * size + 1, static_cast<long long>(INT_MAX))));
    }
}

void Buffer::resize(int size) {
    size = std::max(size, 0);
    allocate(size);
    block->size = size;
    block->position = std::min(block->position, size);
}

void Buffer::clear() {
    block->size = 0;
    block->position = 0;
}

int Buffer::getSize() const {
    return block->size;
}

unsigned char *Buffer::getData() const {
    return block->data;
}

/******************************************************************************\
*
* Stream
*
\******************************************************************************/

size_t Buffer::read(void *ptr, size_t size, size_t nmemb) {
    if (size == 0) {
        return 0;
    }
    size_t available = static_cast<size_t>(block->size - block->position);
    size_t bytes = std::min(saturatedProduct(size, nmemb), available);
    if (bytes > 0) {
        memcpy(ptr, block->data + block->position, bytes);
        block->position += static_cast<int>(bytes);
    }
    return bytes / size;
}

// A write that would take the block past the largest int size stores nothing.
size_t Buffer::write(const void *ptr, size_t size, size_t nmemb) {
    size_t bytes = saturatedProduct(size, nmemb);
    if (bytes == 0) {
        return nmemb;
    }
    if (bytes > static_cast<size_t>(INT_MAX - block->position)) {
        return 0;
    }
    int end = block->position + static_cast<int>(bytes);
    if (end > block->size) {
        reserve(end);
        block->size = end;
    }
    memcpy(block->data + block->position, ptr, bytes);
    block->position = end;
    return nmemb;
}

int Buffer::getc() {
    if (block->position >= block->size) {
        return -1;
    }
    return block->data[block->position++];
}

int Buffer::eof() const {
    return block->position >= block->size;
}

int Buffer::seek(long long position) {
    block->position =
        static_cast<int>(std::clamp(position, 0LL, static_cast<long long>(block->size)));
    return 1;
}

int Buffer::seekSet(int offset) {
    return seek(offset);
}

int Buffer::seekEnd(int offset) {
    return seek(static_cast<long long>(block->size) - offset);
}

int Buffer::seekCur(int offset) {
    return seek(static_cast<long long>(block->position) + offset);
}

int Buffer::tell() const {
    return block->position;
}

/******************************************************************************\
*
* Compressed blocks
*
\******************************************************************************/

int Buffer::compress(Stream &dest) const {
    uLong bound = compressBound(static_cast<uLong>(block->size));
    unsigned char stack[BUFFER_STACK_SIZE];
    std::unique_ptr<unsigned char[]> heap;
    unsigned char *area = stack;
    if (bound > BUFFER_STACK_SIZE) {
        heap.reset(new unsigned char[bound]);
        area = heap.get();
    }
    uLongf length = bound;
    if (::compress(area, &length, block->data, static_cast<uLong>(block->size)) != Z_OK) {
        Log::error("Buffer::compress(): can't compress data\n");
        return 0;
    }
    dest.writeInt(block->size);
    dest.writeInt(static_cast<int>(length));
    dest.write(area, 1, length);
    return 1;
}

namespace {

// Large compressed parts are gathered as they arrive, each read at most doubling the area,
// rather than into an area sized by the stored count: a damaged count then costs no more
// memory than the data behind it.
int readCompressed(Stream &src, int size, unsigned char *stack, Buffer &heap) {
    if (size <= BUFFER_STACK_SIZE) {
        size_t bytes = static_cast<size_t>(std::max(size, 0));
        return size >= 0 && src.read(stack, 1, bytes) == bytes;
    }
    int received = 0;
    while (received < size) {
        int chunk = std::min(size - received, std::max(received, BUFFER_STACK_SIZE));
        heap.resize(received + chunk);
        size_t bytes = static_cast<size_t>(chunk);
        if (src.read(heap.getData() + received, 1, bytes) != bytes) {
            return 0;
        }
        received += chunk;
    }
    return 1;
}

} // namespace

int Buffer::decompress(Stream &src) {
    int size = src.readInt();
    int compressed_size = src.readInt();
    unsigned char stack[BUFFER_STACK_SIZE];
    Buffer heap;
    const char *error = nullptr;
    if (!readCompressed(src, compressed_size, stack, heap)) {
        error = "Buffer::decompress(): can't read data\n";
    } else if (size < 0 || size > BUFFER_MAX_INFLATE_RATIO * compressed_size) {
        error = "Buffer::decompress(): can't decompress data\n";
    } else {
        const unsigned char *data = compressed_size <= BUFFER_STACK_SIZE ? stack : heap.getData();
        resize(size);
        uLongf length = static_cast<uLongf>(size);
        int ret = uncompress(block->data, &length, data, static_cast<uLong>(compressed_size));
        if (ret != Z_OK || length != static_cast<uLongf>(size)) {
            error = "Buffer::decompress(): can't decompress data\n";
        }
    }
    block->position = 0;
    if (error) {
        Log::error("%s", error);
        block->size = 0;
        return 0;
    }
    return 1;
}

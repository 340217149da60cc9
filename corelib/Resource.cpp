#include "corelib/Resource.h"
#include "corelib/String.h"
#include "corelib/Log.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int LINE_BYTES = 120;
constexpr int LINE_CHARS = LINE_BYTES / 3 * 4;
// zlib's deflate packs at most 1032 bytes into one: a header that promises more data than its
// stream can hold is damaged, and is refused before anything is allocated for it.
constexpr long long RESOURCE_MAX_INFLATE_RATIO = 1032;

int decodeChar(char c) {
    const char *found = c ? strchr(ALPHABET, c) : nullptr;
    return found ? static_cast<int>(found - ALPHABET) : -1;
}

/* Decodes one line into out, stopping when out is full; a null out only counts. Returns the
 * bytes decoded, or -1 when the line is not Base64 or is a short line that leaves the stream
 * unfinished (only the last line may be short, so a damaged array is noticed before reading
 * past its end).
 */
int decodeLine(const char *line, unsigned char *out, int size) {
    int written = 0;
    int chars = 0;
    for (; written < size && line[chars]; chars += 4) {
        int v[4];
        for (int i = 0; i < 4; i++) {
            if (line[chars + i] == '\0')
                return -1;
            v[i] = decodeChar(line[chars + i]);
        }
        int bytes = line[chars + 2] == '=' ? 1 : line[chars + 3] == '=' ? 2 : 3;
        if (v[0] < 0 || v[1] < 0 || (bytes > 1 && v[2] < 0) || (bytes > 2 && v[3] < 0))
            return -1;
        unsigned int group =
            (v[0] << 18) | (v[1] << 12) | ((bytes > 1 ? v[2] : 0) << 6) | (bytes > 2 ? v[3] : 0);
        for (int i = 0; i < bytes && written < size; i++, written++) {
            if (out != nullptr)
                out[written] = static_cast<unsigned char>(group >> (16 - 8 * i));
        }
        if (bytes < 3)
            return written == size ? written : -1;
    }
    if (written < size && chars < LINE_CHARS)
        return -1;
    return written;
}

// Decodes size bytes of the lines into out, or with a null out checks that the lines hold them.
int decodeStream(const char **lines, unsigned char *out, int size) {
    for (int done = 0; done < size; lines++) {
        int written = decodeLine(*lines, out ? out + done : nullptr, size - done);
        if (written < 0)
            return 0;
        done += written;
    }
    return 1;
}

void encodeLine(String &text, const unsigned char *data, int size) {
    for (int i = 0; i < size; i += 3) {
        int bytes = size - i < 3 ? size - i : 3;
        unsigned int group = data[i] << 16;
        if (bytes > 1)
            group |= data[i + 1] << 8;
        if (bytes > 2)
            group |= data[i + 2];
        for (int j = 0; j < 4; j++)
            text.append(j <= bytes ? ALPHABET[(group >> (18 - 6 * j)) & 63] : '=');
    }
}

char *resourceCopyText(const String &text) {
    char *copy = new char[text.size() + 1];
    memcpy(copy, text.get(), text.size() + 1);
    return copy;
}

} // namespace

char *Resource::load(const char **resource, int &size) {
    size = 0;
    if (resource == nullptr) {
        Log::error("Resource::load(): resource is NULL\n");
        return nullptr;
    }
    int compressed = 0;
    int uncompressed = 0;
    if (sscanf(resource[0], "%d %d", &compressed, &uncompressed) != 2 || compressed < 0 ||
        uncompressed < 0) {
        Log::error("Resource::load(): can't get resource size\n");
        return nullptr;
    }
    if (!decodeStream(resource + 1, nullptr, compressed) ||
        uncompressed > RESOURCE_MAX_INFLATE_RATIO * compressed) {
        Log::error("Resource::load(): can't decompress resource\n");
        return nullptr;
    }
    unsigned char *buffer =
        new unsigned char[static_cast<size_t>(uncompressed) + static_cast<size_t>(compressed) + 1];
    unsigned char *stream = buffer + uncompressed;
    uLongf inflated = static_cast<uLongf>(uncompressed);
    if (!decodeStream(resource + 1, stream, compressed) ||
        uncompress(buffer, &inflated, stream, static_cast<uLong>(compressed)) != Z_OK ||
        inflated != static_cast<uLongf>(uncompressed)) {
        Log::error("Resource::load(): can't decompress resource\n");
        delete[] buffer;
        return nullptr;
    }
    buffer[uncompressed] = 0;
    size = uncompressed;
    return reinterpret_cast<char *>(buffer);
}

char *Resource::load(const char **resource) {
    int size = 0;
    return load(resource, size);
}

char *Resource::save(const char *name, const void *data, int size) {
    uLongf compressed = size < 0 ? 0 : compressBound(static_cast<uLong>(size));
    unsigned char *stream = new unsigned char[compressed + 1];
    static const unsigned char nothing = 0;
    const Bytef *source = size > 0 ? static_cast<const Bytef *>(data) : &nothing;
    if (size < 0 || compress(stream, &compressed, source, static_cast<uLong>(size)) != Z_OK) {
        Log::error("Resource::save(): can't compress data\n");
        delete[] stream;
        return nullptr;
    }
    String text("static const char *");
    text += String::replace(name, ".", "_");
    text += String::format("[] = { \"%d %d\"", static_cast<int>(compressed), size);
    for (int i = 0; i < static_cast<int>(compressed); i += LINE_BYTES) {
        int bytes = static_cast<int>(compressed) - i < LINE_BYTES ? static_cast<int>(compressed) - i
                                                                  : LINE_BYTES;
        text += ",\n\"";
        encodeLine(text, stream + i, bytes);
        text += "\"";
    }
    text += "};\n";
    delete[] stream;
    return resourceCopyText(text);
}

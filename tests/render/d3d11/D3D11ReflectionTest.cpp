// The reflection reader on hand-made containers (every field it checks, damaged one at a time)
// and on the compiler's own bytecode cut at every length: each read stays inside the bytes it
// is given, which the sanitizer build checks on copies of exactly that size.

#include "render/d3d11/D3D11Reflection.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the value little-endian, whatever the host's byte order: 0x500 becomes 00 05 00 00. The
// vector grows with zeros as needed, so the same call appends a field or damages an existing one.
void put(Bytes &bytes, size_t at, unsigned int value) {
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    for (int i = 0; i < 4; i++)
        bytes[at + size_t(i)] = (unsigned char)(value >> (8 * i));
}

// The first character lands in the lowest byte, so put() writes the four in reading order: "DXBC"
// is 0x43425844.
unsigned int code(const char four[4]) {
    return unsigned(four[0]) | unsigned(four[1]) << 8 | unsigned(four[2]) << 16 |
           unsigned(four[3]) << 24;
}

// The payload only; container() adds the 8 bytes of code and size in front of it.
struct Chunk {
    unsigned int code;
    Bytes data;
};

// A container of the chunks, in order, right after its offset table.
Bytes container(const std::vector<Chunk> &chunks) {
    // The fixed header has the magic at 0, the total size at 24 and the chunk count at 28. Bytes 4
    // to 23 stay zero, and the rows that expect success rely on the reader accepting that.
    Bytes bytes(32, 0);
    put(bytes, 0, code("DXBC"));
    put(bytes, 28, unsigned(chunks.size()));
    // With a single chunk the table ends at 36, so its code is at 36 and its size at 40. The
    // damaged rows below patch these fixed places.
    size_t at = 32 + 4 * chunks.size();
    bytes.resize(at);
    for (size_t i = 0; i < chunks.size(); i++) {
        put(bytes, 32 + 4 * i, unsigned(at));
        put(bytes, at, chunks[i].code);
        put(bytes, at + 4, unsigned(chunks[i].data.size()));
        bytes.insert(bytes.end(), chunks[i].data.begin(), chunks[i].data.end());
        at = bytes.size();
    }
    // Written last, because the total is known only once the chunks are in.
    put(bytes, 24, unsigned(bytes.size()));
    return bytes;
}

struct HandVariable {
    const char *name;
    unsigned int offset, size, flags;
};

/* Reflection data of one constant buffer of the size, with its variables, at the version:
 * header (28 bytes), the buffer record, the variable records, then the names.
 */
Bytes reflection(unsigned int version, unsigned int size, const std::vector<HandVariable> &vars,
                 unsigned int kind = 0) {
    // Variable records are 40 bytes from version 5.0 on and 24 before. Only the first 16 bytes are
    // filled here; the rest stays zero.
    const size_t stride = version >= 0x500 ? 40 : 24;
    Bytes data(28, 0);
    // One buffer, whose record begins at 28. That record takes 24 bytes, so the variables begin at
    // 52.
    put(data, 0, 1);
    put(data, 4, 28);
    put(data, 16, version);
    put(data, 28 + 4, unsigned(vars.size()));
    put(data, 28 + 8, 52);
    put(data, 28 + 12, size);
    put(data, 28 + 20, kind);
    size_t names = 52 + stride * vars.size();
    data.resize(names);
    for (size_t i = 0; i < vars.size(); i++) {
        size_t at = 52 + stride * i;
        // The current end is where this variable's name goes, so it has to be taken before the
        // insert. Offsets count from the start of the chunk's data: in version 5.0 "colour" is at
        // 52 + 2 * 40 = 132 and "scale" at 139, behind the terminator.
        put(data, at, unsigned(data.size()));
        put(data, at + 4, vars[i].offset);
        put(data, at + 8, vars[i].size);
        put(data, at + 12, vars[i].flags);
        data.insert(data.end(), vars[i].name, vars[i].name + strlen(vars[i].name) + 1);
    }
    return data;
}

// The second variable ends at byte 20, so a buffer of 32 bytes holds both and one of 16 only the
// first. One is marked used and the other not, to show that the flag is read.
const std::vector<HandVariable> TWO_VARIABLES = {{"colour", 0, 16, 2}, {"scale", 16, 4, 0}};

// One word for each variable, as name@offset:size, with + for used and - for unused, so that a
// whole result compares as a string.
std::string names(const D3D11Reflection &read) {
    std::string result;
    for (const D3D11Reflection::Variable &v : read.variables)
        result += std::string(v.name) + "@" + std::to_string(v.offset) + ":" +
                  std::to_string(v.size) + (v.flags & D3D11Reflection::USED ? "+" : "-") + " ";
    return result;
}

// Reflection data that fails a check is reported the same way as a container without any.
const char NO_CHUNK[] = "D3D11Shader::create_buffers(): can't find reflection chunk\n";

struct Case {
    const char *name;
    std::function<Bytes()> make;
    int result;
    std::string error; // empty when none
    std::string variables;
};

TEST(D3D11Reflection, HandMadeContainersAreReadOrRefusedFieldByField) {
    const Case cases[] = {
        {"version 5.0, 40-byte records",
         [] {
             // Another chunk comes first, so the reader has to walk the offset table to find the
             // reflection data.
             return container({{code("SHEX"), Bytes(8, 0)},
                               {code("RDEF"), reflection(0x500, 32, TWO_VARIABLES)}});
         },
         1, "", "colour@0:16+ scale@16:4- "},
        {"version 4.0, 24-byte records",
         [] {
             return container({{code("RDEF"), reflection(0x400, 32, TWO_VARIABLES)}});
         },
         1, "", "colour@0:16+ scale@16:4- "},
        {"a texture buffer keeps no variables",
         [] {
             return container({{code("RDEF"), reflection(0x500, 32, TWO_VARIABLES, 1)}});
         },
         1, "", ""},
        {"wrong magic, with the value read",
         [] {
             Bytes bytes = container({{code("RDEF"), reflection(0x500, 32, TWO_VARIABLES)}});
             // This is the magic's highest byte, so 0x43425844 turns into the 0x44425844 of the
             // message.
             bytes[3] = 'D';
             return bytes;
         },
         0, "D3D11Shader::create_buffers(): wrong magic 0x44425844\n", ""},
        {"two bytes",
         [] {
             // Too short to hold a magic, so the message shows 0 and not bytes from beyond the
             // end.
             return Bytes{'D', 'X'};
         },
         0, "D3D11Shader::create_buffers(): wrong magic 0x0\n", ""},
        {"no reflection chunk",
         [] {
             return container({{code("SHEX"), Bytes(8, 0)}});
         },
         0, NO_CHUNK, ""},
        {"a chunk count past the table",
         [] {
             Bytes bytes = container({{code("RDEF"), reflection(0x500, 32, TWO_VARIABLES)}});
             // At 4 bytes an entry the table would take 2 to the 32nd bytes, which wraps to 0 in
             // 32-bit arithmetic; the check must not be fooled by that.
             put(bytes, 28, 0x40000000);
             return bytes;
         },
         0, NO_CHUNK, ""},
        {"a chunk offset past the end",
         [] {
             Bytes bytes = container({{code("RDEF"), reflection(0x500, 32, TWO_VARIABLES)}});
             // Only 4 bytes are left at this offset: room for a chunk's code, but not for its
             // size.
             put(bytes, 32, unsigned(bytes.size()) - 4);
             return bytes;
         },
         0, NO_CHUNK, ""},
        {"a chunk size past the end",
         [] {
             Bytes bytes = container({{code("RDEF"), reflection(0x500, 32, TWO_VARIABLES)}});
             // The chunk's size field. Added to the data's start at 44, the value wraps to 28 in
             // 32 bits and would seem to fit.
             put(bytes, 40, 0xfffffff0);
             return bytes;
         },
         0, NO_CHUNK, ""},
        {"a buffer count past the chunk",
         [] {
             Bytes data = reflection(0x500, 32, TWO_VARIABLES);
             // 1000 records of 24 bytes run far beyond a chunk of 145 bytes.
             put(data, 0, 1000);
             return container({{code("RDEF"), data}});
         },
         0, NO_CHUNK, ""},
        {"a variable count past the chunk",
         [] {
             Bytes data = reflection(0x500, 32, TWO_VARIABLES);
             put(data, 28 + 4, 0x10000000);
             return container({{code("RDEF"), data}});
         },
         0, NO_CHUNK, ""},
        {"a name offset past the chunk",
         [] {
             Bytes data = reflection(0x500, 32, TWO_VARIABLES);
             // The first variable's name offset now points just past the last byte, the nearest
             // value that is out of range.
             put(data, 52, unsigned(data.size()));
             return container({{code("RDEF"), data}});
         },
         0, NO_CHUNK, ""},
        {"a name without its end",
         [] {
             Bytes data = reflection(0x500, 32, TWO_VARIABLES);
             // Removes the terminator of "scale". The chunk is the container's last, so a search
             // for the end of the name would leave the given bytes.
             data.pop_back();
             return container({{code("RDEF"), data}});
         },
         0, NO_CHUNK, ""},
        {"a variable past its buffer",
         [] {
             return container({{code("RDEF"), reflection(0x500, 16, TWO_VARIABLES)}});
         },
         0, NO_CHUNK, ""},
        {"a buffer larger than Direct3D allows",
         [] {
             // The limit is 4096 registers of 16 bytes, 65536 in all; this is 4 more.
             return container({{code("RDEF"), reflection(0x500, 65540, TWO_VARIABLES)}});
         },
         0, NO_CHUNK, ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        Bytes bytes = row.make();
        LogRecorder log;
        D3D11Reflection read;
        EXPECT_EQ(read.read(bytes.data(), bytes.size()), row.result);
        EXPECT_EQ(log.errors, row.error);
        // Refused rows expect an empty list even where the first variable was valid, as in the
        // 16-byte buffer: a failed read leaves no partial result.
        EXPECT_EQ(names(read), row.variables);
    }
}

// Every length of real bytecode, each on a heap copy of exactly that many bytes.
TEST(D3D11Reflection, CompiledCodeCutAnywhereIsReadWithinItsLength) {
    ASSERT_EQ(D3D11Wrapper::init(), 1);
    const char text[] = "cbuffer a { float4 colour; float3 tint; float4 k[2]; };\n"
                        "float4 main() : SV_TARGET { return colour + tint.xyzz + k[1]; }\n";
    ID3DBlob *blob = nullptr;
    d3d11.D3DCompile(text, sizeof(text) - 1, "memory", nullptr, nullptr, "main", "ps_5_0", 0x4810,
                     0, &blob, nullptr);
    ASSERT_NE(blob, nullptr);
    const auto *code = static_cast<const unsigned char *>(blob->GetBufferPointer());
    // Copied out before the blob is released, so the bytes outlive both it and the wrapper's
    // shutdown.
    const Bytes whole(code, code + blob->GetBufferSize());
    blob->Release();
    D3D11Wrapper::shutdown();
    LogRecorder log;
    D3D11Reflection complete;
    ASSERT_EQ(complete.read(whole.data(), whole.size()), 1);
    const std::string expected = names(complete);
    int refused = 0;
    for (size_t length = 0; length < whole.size(); length++) {
        // A length of 0 still gets one byte of storage, which the reader is not told about.
        auto *cut = new unsigned char[length ? length : 1];
        memcpy(cut, whole.data(), length);
        D3D11Reflection read;
        // A shorter copy may still be read, for instance when the cut falls behind the reflection
        // chunk, but then the list must be the complete one. Anything less has to be a refusal.
        if (read.read(cut, length))
            EXPECT_EQ(names(read), expected) << length;
        else
            refused++;
        delete[] cut;
    }
    // Shows that the loop reached the refusing path at all; the shortest lengths cannot even hold
    // the magic.
    EXPECT_GT(refused, 0);
}

} // namespace

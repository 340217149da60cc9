/* dxbc_wine: the platform's own Direct3D 11 compiler and disassembler for tools/dxbc, run
 * inside Wine through the launcher (tools/wine/run dxbc_wine.so ...).
 *
 *   dxbc_wine.so compile PROFILE SOURCE OUTPUT    D3DCompile of the HLSL file ("main"), the
 *                                                 bytecode written to OUTPUT
 *   dxbc_wine.so disassemble INPUT...             D3DDisassemble of each bytecode file, written
 *                                                 to INPUT.txt
 *   dxbc_wine.so resources OUTPUT ENTRY...        a source file of embedded resources, one per
 *                                                 entry: NAME=FILE is bytecode read as it is,
 *                                                 NAME=FILE:PROFILE an HLSL file compiled
 *
 * Any text from the compiler fails the run, on a success code too. Exit status: 0 on success,
 * 1 after an error, 2 for a missing compiler or a wrong command line.
 */

#include "corelib/Resource.h"
#include "platform/Win32Bridge.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <d3dcompiler.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

// Both pointers stay null until bindCompiler() sets them. compile() and disassemble() call through
// them without a test, so nothing may reach those two before bindCompiler() has returned 1.
decltype(&::D3DCompile) compileFunction = nullptr;
decltype(&::D3DDisassemble) disassembleFunction = nullptr;

// The compiler the engine binds, and the newer library that has the disassembler.
int bindCompiler() {
    Win32Bridge::Module compiler = Win32Bridge::load("d3dcompiler_42.dll");
    Win32Bridge::Module disassembler = Win32Bridge::load("d3dcompiler_47.dll");
    if (compiler)
        compileFunction =
            reinterpret_cast<decltype(&::D3DCompile)>(Win32Bridge::find(compiler, "D3DCompile"));
    if (disassembler)
        disassembleFunction = reinterpret_cast<decltype(&::D3DDisassemble)>(
            Win32Bridge::find(disassembler, "D3DDisassemble"));
    // Both functions are required whatever the command, so a run that only compiles also stops
    // here when the disassembler can't be bound.
    if (compileFunction == nullptr || disassembleFunction == nullptr) {
        fprintf(stderr, "dxbc_wine: can't bind D3DCompile and D3DDisassemble\n");
        return 0;
    }
    return 1;
}

// Appends to data instead of replacing it, so callers pass an empty vector. An empty file is a
// success that leaves data empty.
bool readFile(const std::string &path, Bytes &data) {
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    // fread gives 0 at the end of the file and after a read error alike; only the ferror test
    // below tells the two apart.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        data.insert(data.end(), buffer, buffer + n);
    bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}

bool writeFile(const std::string &path, const void *data, size_t size) {
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(data, 1, size, file) == size;
    // fclose stands first so that the file is closed after a short write too. It also flushes the
    // buffered bytes, so a full disk may show up only in its result.
    return fclose(file) == 0 && ok;
}

// Copies the text out, so the blob can be released right after the call. The copy ends at the
// first NUL or at the blob's size, whichever comes first, and a null blob gives an empty string.
std::string blobText(ID3DBlob *blob) {
    if (blob == nullptr)
        return "";
    const char *text = static_cast<const char *>(blob->GetBufferPointer());
    return std::string(text, strnlen(text, blob->GetBufferSize()));
}

// The bytecode of an HLSL file; false after the compiler's message.
bool compile(const std::string &profile, const std::string &path, Bytes &code) {
    Bytes text;
    if (!readFile(path, text)) {
        fprintf(stderr, "dxbc_wine: can't read \"%s\"\n", path.c_str());
        return false;
    }
    ID3DBlob *blob = nullptr, *errors = nullptr;
    // The path is passed as the source name, which the compiler puts in front of its messages. No
    // macros and no include handler are given.
    HRESULT result = compileFunction(text.data(), text.size(), path.c_str(), nullptr, nullptr,
                                     "main", profile.c_str(), 0, 0, &blob, &errors);
    std::string message = blobText(errors);
    if (errors)
        errors->Release();
    // A warning is enough to fail: with a success code and bytecode present, a message that isn't
    // empty still makes ok false, and the report below then shows the success code next to the
    // warning.
    bool ok = SUCCEEDED(result) && blob != nullptr && message.empty();
    if (ok) {
        const char *bytes = static_cast<const char *>(blob->GetBufferPointer());
        // The bytes belong to the blob, so they are copied before the Release below. code is
        // touched only on success.
        code.assign(bytes, bytes + blob->GetBufferSize());
    } else {
        fprintf(stderr, "dxbc_wine: \"%s\" (%s): 0x%08x\n%s", path.c_str(), profile.c_str(),
                unsigned(result), message.c_str());
    }
    // Outside the branches because a blob can exist on the failing path too, when the compiler
    // produced bytecode along with a warning.
    if (blob)
        blob->Release();
    return ok;
}

int compileCommand(const std::string &profile, const std::string &source,
                   const std::string &output) {
    Bytes code;
    if (!compile(profile, source, code))
        return 1;
    // Reached only with good bytecode, so a failed compile leaves an earlier output file as it
    // was.
    if (!writeFile(output, code.data(), code.size())) {
        fprintf(stderr, "dxbc_wine: can't write \"%s\"\n", output.c_str());
        return 1;
    }
    return 0;
}

bool disassemble(const std::string &input) {
    Bytes code;
    if (!readFile(input, code)) {
        fprintf(stderr, "dxbc_wine: can't read \"%s\"\n", input.c_str());
        return false;
    }
    ID3DBlob *text = nullptr;
    HRESULT result = disassembleFunction(code.data(), code.size(), 0, nullptr, &text);
    if (FAILED(result) || text == nullptr) {
        fprintf(stderr, "dxbc_wine: can't disassemble \"%s\": 0x%08x\n", input.c_str(),
                unsigned(result));
        return false;
    }
    std::string listing = blobText(text);
    text->Release();
    // The suffix is added to the whole name: "a.dxbc" gives "a.dxbc.txt". The listing goes out
    // without its closing NUL, which blobText has cut off.
    if (!writeFile(input + ".txt", listing.data(), listing.size())) {
        fprintf(stderr, "dxbc_wine: can't write \"%s.txt\"\n", input.c_str());
        return false;
    }
    return true;
}

int disassembleCommand(int count, char **inputs) {
    int failed = 0;
    // The call is on the right of |=, so it runs for every input: one bad file sets the status to
    // 1 and the later ones are still written.
    for (int i = 0; i < count; i++)
        failed |= !disassemble(inputs[i]);
    return failed;
}

// One NAME=FILE[:PROFILE] entry as a resource declaration.
bool resource(const std::string &entry, std::string &out) {
    size_t equals = entry.find('=');
    if (equals == std::string::npos) {
        fprintf(stderr, "dxbc_wine: \"%s\" is not NAME=FILE[:PROFILE]\n", entry.c_str());
        return false;
    }
    std::string path = entry.substr(equals + 1);
    // The last colon separates the profile. "blur=fx/blur.hlsl:ps_5_0" gives the name "blur", the
    // path "fx/blur.hlsl" and the profile "ps_5_0"; without a colon after the equals sign the file
    // is read as finished bytecode.
    size_t colon = path.rfind(':');
    Bytes code;
    bool ok = colon == std::string::npos
                  ? readFile(path, code)
                  : compile(path.substr(colon + 1), path.substr(0, colon), code);
    // Resource::save takes the size as an int, so a larger vector is refused before the cast
    // below.
    if (!ok || code.size() > INT_MAX) {
        fprintf(stderr, "dxbc_wine: no bytecode for \"%s\"\n", entry.c_str());
        return false;
    }
    char *text = Resource::save(entry.substr(0, equals).c_str(), code.data(), int(code.size()));
    if (text == nullptr)
        return false;
    // out grows only once the entry has fully succeeded. The text from Resource::save is an array
    // owned by this function, hence the delete[] after the copy.
    out += text;
    out += '\n';
    delete[] text;
    return true;
}

int resourcesCommand(int count, char **entries, const std::string &output) {
    std::string text = "// Made by tools/dxbc/dxbc_wine; the build makes it again and a test "
                       "compares the two.\n\n";
    // Stops at the first bad entry. The file is written after the loop, so a failed run never
    // leaves a partial list of resources in it.
    for (int i = 0; i < count; i++)
        if (!resource(entries[i], text))
            return 1;
    if (!writeFile(output, text.data(), text.size())) {
        fprintf(stderr, "dxbc_wine: can't write \"%s\"\n", output.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// C linkage and default visibility keep this name unmangled and exported from the shared object,
// so it can be looked up by name.
extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    if (!bindCompiler())
        return 2;
    // Without arguments the command is empty, matches none of the tests below and ends in the
    // usage text. argc counts the program name and the command as well, so "compile" with its
    // three operands is 5.
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "compile" && argc == 5)
        return compileCommand(argv[2], argv[3], argv[4]);
    if (command == "disassemble" && argc >= 3)
        return disassembleCommand(argc - 2, argv + 2);
    if (command == "resources" && argc >= 3)
        return resourcesCommand(argc - 3, argv + 3, argv[2]);
    fprintf(stderr, "usage: dxbc_wine.so compile PROFILE SOURCE OUTPUT | disassemble INPUT... | "
                    "resources OUTPUT NAME=FILE[:PROFILE]...\n");
    return 2;
}

/* tools/dxbc and the platform's disassembler for the tests that draw or load assembled programs:
 * assemble runs the assembler (python3 tools/dxbc/dxbc.py, the source on its standard input),
 * disassemble calls D3DDisassemble of d3dcompiler_47.dll through the Win32 bridge.
 *
 * Rules of use: inside a test program that tools/wine/run started (VELORIN_SOURCE_DIR defined
 * by its build), on the bridge's main thread. Both answer empty on failure.
 */

#pragma once

#include "platform/Win32Bridge.h"
#include "tests/support/Process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <d3dcompiler.h>

#include <fstream>
#include <iterator>
#include <string>

inline std::string assembleDxbc(const std::string &source) {
    ProcessOptions options;
    options.input = source;
    ProcessResult result = runProgram(
        {"/usr/bin/python3", VELORIN_SOURCE_DIR "/tools/dxbc/dxbc.py", "-", "-o", "-"}, options);
    return result.status == 0 ? result.output : std::string();
}

// A fixture of tests/data/dxbc assembled.
inline std::string assembleDxbcFile(const char *name) {
    std::ifstream file(std::string(VELORIN_SOURCE_DIR "/tests/data/dxbc/") + name);
    return assembleDxbc(std::string(std::istreambuf_iterator<char>(file), {}));
}

inline std::string disassembleDxbc(const void *code, size_t size) {
    static Win32Bridge::Module library = Win32Bridge::load("d3dcompiler_47.dll");
    auto disassemble = reinterpret_cast<decltype(&::D3DDisassemble)>(
        library ? Win32Bridge::find(library, "D3DDisassemble") : nullptr);
    ID3DBlob *text = nullptr;
    if (disassemble == nullptr || FAILED(disassemble(code, size, 0, nullptr, &text)) || !text)
        return {};
    std::string listing(static_cast<const char *>(text->GetBufferPointer()), text->GetBufferSize());
    text->Release();
    return listing.c_str();
}

/* D3D9CompileRecorder: the D3DX compiler's calls recorded through the wrapper's entry point
 * (profile, text and flags of each), for as long as the recorder lives.
 *
 * Rules of use: main thread only, one recorder at a time, made after D3D9Wrapper::init.
 */

#pragma once

#include "render/d3d9/D3D9Functions.h"

#include <string>
#include <vector>

class D3D9CompileRecorder {
public:
    struct Call {
        std::string profile;
        std::string text;
        unsigned int flags;
    };

    D3D9CompileRecorder() {
        real() = d3d9.D3DXCompileShader;
        calls().clear();
        d3d9.D3DXCompileShader = record;
    }
    ~D3D9CompileRecorder() { d3d9.D3DXCompileShader = real(); }
    D3D9CompileRecorder(const D3D9CompileRecorder &) = delete;
    D3D9CompileRecorder &operator=(const D3D9CompileRecorder &) = delete;

    static std::vector<Call> &calls() {
        static std::vector<Call> recorded;
        return recorded;
    }

private:
    static decltype(D3D9Functions::D3DXCompileShader) &real() {
        static decltype(D3D9Functions::D3DXCompileShader) function = nullptr;
        return function;
    }

    static HRESULT WINAPI record(const char *text, UINT length, const D3DXMACRO *defines,
                                 ID3DXInclude *include, const char *function, const char *profile,
                                 DWORD flags, ID3DXBuffer **code, ID3DXBuffer **errors,
                                 ID3DXConstantTable **table) {
        calls().push_back({profile ? profile : "", std::string(text, length), flags});
        return real()(text, length, defines, include, function, profile, flags, code, errors,
                      table);
    }
};

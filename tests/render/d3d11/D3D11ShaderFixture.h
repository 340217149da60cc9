/* D3D11ShaderFixture: what the shader tests share: Wine's compiler bound and a real device of
 * the requested feature level adopted by D3D11Ext; the compiler's calls recorded through the
 * wrapper's entry point; the constant-buffer uploads recorded at the context; a cache file and
 * an export folder of the test's own, removed after it.
 *
 * The libraries and one device per feature level serve a whole suite (making a device costs
 * a Wine process about a third of a second); each test adopts its device with a cleared context.
 *
 * Rules of use: main thread only, under Wine (tools/wine/run). adopt may be called again to move
 * to another level; the recorders live as long as the fixture.
 */

#pragma once

#include "corelib/File.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Shader.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "render/resources/Shader.h"
#include "tests/render/d3d11/D3D11Device.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace d3d11_shader_test {

constexpr int CONTEXT_METHODS = 115;

struct CompileCall {
    std::string source_name;
    std::string profile;
    std::string text;
    unsigned int flags;
};

inline std::vector<CompileCall> &compileCalls() {
    static std::vector<CompileCall> calls;
    return calls;
}

inline decltype(D3D11Functions::D3DCompile) &realCompile() {
    static decltype(D3D11Functions::D3DCompile) real = nullptr;
    return real;
}

inline HRESULT WINAPI recordCompile(const void *data, SIZE_T size, const char *name,
                                    const D3D_SHADER_MACRO *macros, ID3DInclude *include,
                                    const char *entry, const char *target, UINT flags,
                                    UINT effect_flags, ID3DBlob **code, ID3DBlob **errors) {
    compileCalls().push_back({name ? name : "", target ? target : "",
                              std::string(static_cast<const char *>(data), size), flags});
    return realCompile()(data, size, name, macros, include, entry, target, flags, effect_flags,
                         code, errors);
}

// The last contents uploaded into each buffer, as words.
inline std::map<ID3D11Buffer *, std::vector<unsigned int>> &uploads() {
    static std::map<ID3D11Buffer *, std::vector<unsigned int>> contents;
    return contents;
}

inline int &uploadCount() {
    static int count = 0;
    return count;
}

using UpdateFunc = void(WINAPI *)(ID3D11DeviceContext *, ID3D11Resource *, UINT, const D3D11_BOX *,
                                  const void *, UINT, UINT);

inline UpdateFunc &realUpdate() {
    static UpdateFunc real = nullptr;
    return real;
}

inline void WINAPI recordUpdate(ID3D11DeviceContext *context, ID3D11Resource *resource, UINT index,
                                const D3D11_BOX *box, const void *data, UINT pitch, UINT depth) {
    ID3D11Buffer *buffer = nullptr;
    if (SUCCEEDED(resource->QueryInterface(IID_ID3D11Buffer, reinterpret_cast<void **>(&buffer)))) {
        D3D11_BUFFER_DESC desc = {};
        buffer->GetDesc(&desc);
        const auto *words = static_cast<const unsigned int *>(data);
        uploads()[buffer] = std::vector<unsigned int>(words, words + desc.ByteWidth / 4);
        uploadCount()++;
        buffer->Release();
    }
    realUpdate()(context, resource, index, box, data, pitch, depth);
}

class D3D11ShaderFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { D3D11Wrapper::init(); }
    static void TearDownTestSuite() {
        devices().clear();
        D3D11Wrapper::shutdown();
    }

    void SetUp() override {
        ASSERT_EQ(D3D11Wrapper::isInitialized(), 1);
        realCompile() = d3d11.D3DCompile;
        d3d11.D3DCompile = recordCompile;
        compileCalls().clear();
        uploads().clear();
        uploadCount() = 0;
        const char *temporary = getenv("TEST_TMPDIR");
        folder = temporary ? temporary : "./";
        cache = folder + "shader_d3d11_" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".cache";
        remove(cache.c_str());
        adopt(D3D_FEATURE_LEVEL_11_0);
    }

    void TearDown() override {
        Shader::setCacheName(nullptr);
        Shader::setCachePath(nullptr);
        remove(cache.c_str());
        release();
        d3d11.D3DCompile = realCompile();
    }

    void adopt(D3D_FEATURE_LEVEL level) {
        release();
        std::unique_ptr<D3D11Device> &shared = devices()[level];
        if (!shared)
            shared = std::make_unique<D3D11Device>(level);
        device = shared.get();
        ASSERT_TRUE(device->isCreated());
        device->context->ClearState();
        ASSERT_EQ(D3D11Ext::init(device->adapter, device->device, device->context), 1);
        hook = std::make_unique<MethodHook>(
            device->context, &ID3D11DeviceContext::UpdateSubresource,
            reinterpret_cast<const void *>(&recordUpdate), CONTEXT_METHODS);
        realUpdate() = hook->original<UpdateFunc>();
    }

    void useCache() { Shader::setCacheName(cache.c_str()); }

    // The buffers the shader binds to the stage's first slots.
    std::vector<ID3D11Buffer *> boundBuffers(D3D11Shader &shader, int stage, int count) {
        shader.bind();
        std::vector<ID3D11Buffer *> bound(size_t(count), nullptr);
        ID3D11DeviceContext *context = device->context;
        if (stage == D3D11Shader::VERTEX)
            context->VSGetConstantBuffers(0, UINT(count), bound.data());
        else
            context->PSGetConstantBuffers(0, UINT(count), bound.data());
        for (ID3D11Buffer *buffer : bound) {
            if (buffer)
                buffer->Release();
        }
        return bound;
    }

    std::string folder;
    std::string cache;
    D3D11Device *device = nullptr;

private:
    static std::map<int, std::unique_ptr<D3D11Device>> &devices() {
        static std::map<int, std::unique_ptr<D3D11Device>> shared;
        return shared;
    }

    void release() {
        hook.reset();
        D3D11Ext::shutdown();
        device = nullptr;
    }

    std::unique_ptr<MethodHook> hook;
};

} // namespace d3d11_shader_test

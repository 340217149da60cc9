/* D3D9GeometryScene: the fixture of the geometry classes' tests (meshes, terrain, grass,
 * particles, billboards) on the suite's shared device. comparePictures draws the same scene
 * twice in one test program: through the OpenGL back end (the GL program bound on a headless
 * context) and through Direct3D 9 (its twin program through D3D9Shader into a SIZE x SIZE
 * target), both with the column-major "transform" and without depth, culling or blending.
 * drawDirect3D draws on the device D3D9Ext holds. The Direct3D 9 transform is moved by half a
 * pixel, because Direct3D 9 samples pixels at
 * their corners, so that the pictures meet the pixels alike.
 *
 * TwinPrograms writes a program pair from two expressions that read the same in both
 * languages: the position and the colour, four components each, over a0 to a5 (attribute i in
 * OpenGL; POSITION0 and then TEXCOORD i - 1 in Direct3D 9) and INSTANCE, the instance number
 * (gl_InstanceID, or the TEXCOORD the caller names). Only the inputs the expressions read are
 * declared in Direct3D 9: Wine's compiler puts unused inputs in the place of used ones.
 *
 * DrawRecorder records the arguments of every DrawIndexedPrimitive while it lives (a hook of
 * the device's method table), and still draws.
 *
 * Rules of use: main thread only, under Wine; draw makes and deletes its objects inside the
 * call (the OpenGL context lives for the call only).
 */

#pragma once

#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Shader.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshDynamic.h"
#include "render/resources/MeshSkinned.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLQuad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TwinPrograms {
    std::string opengl;
    std::string direct3d;

    // prelude runs first in Direct3D 9 only (a statement over the inputs).
    TwinPrograms(const char *position, const char *colour, int instance_texcoord = -1,
                 const char *prelude = "") {
        const std::string used = std::string(position) + colour;
        std::string gl_inputs, d3d9_inputs = "float4 a0 : POSITION";
        for (int i = 0; i < 6; i++) {
            std::string a = "a" + std::to_string(i);
            gl_inputs += "in vec4 s_attribute_" + std::to_string(i) + ";\n";
            if (i > 0 && used.find(a) != std::string::npos)
                d3d9_inputs += ", float4 " + a + " : TEXCOORD" + std::to_string(i - 1);
        }
        std::string gl_position = replaced(position, "float(gl_InstanceID)");
        std::string gl_colour = replaced(colour, "float(gl_InstanceID)");
        if (used.find("INSTANCE") != std::string::npos)
            d3d9_inputs += ", float4 instance : TEXCOORD" + std::to_string(instance_texcoord);
        opengl = "#ifdef VERTEX\n##version 150\nuniform mat4 transform;\n" + gl_inputs +
                 "out vec4 color;\nvoid main() {\n";
        for (int i = 0; i < 6; i++)
            opengl +=
                "    vec4 a" + std::to_string(i) + " = s_attribute_" + std::to_string(i) + ";\n";
        opengl += "    gl_Position = transform * vec4(" + gl_position + ");\n    color = vec4(" +
                  gl_colour +
                  ");\n}\n#endif\n#ifdef FRAGMENT\n##version 150\nin vec4 color;\nout vec4 "
                  "s_frag_color;\nvoid main() { s_frag_color = color; }\n#endif\n";
        direct3d = "#ifdef VERTEX\nfloat4x4 transform;\nstruct Output {\n    float4 position : "
                   "POSITION;\n    float4 color : TEXCOORD0;\n};\nOutput main(" +
                   d3d9_inputs + ") {\n    Output output;\n    " + prelude +
                   "\n    output.position = mul(transform, float4(" +
                   replaced(position, "instance.x") + "));\n    output.color = float4(" +
                   replaced(colour, "instance.x") +
                   ");\n    return output;\n}\n#endif\n#ifdef FRAGMENT\nfloat4 main(float4 color : "
                   "TEXCOORD0) : COLOR {\n    return color;\n}\n#endif\n";
    }

private:
    static std::string replaced(std::string text, const char *instance) {
        for (size_t at = text.find("INSTANCE"); at != std::string::npos; at = text.find("INSTANCE"))
            text.replace(at, 8, instance);
        return text;
    }
};

// The OpenGL or the Direct3D 9 class of a pair, as their common base.
template <class Base, class OpenGL, class Direct3D, class... Arguments>
std::unique_ptr<Base> makePeer(bool opengl, Arguments... arguments) {
    if (opengl)
        return std::make_unique<OpenGL>(arguments...);
    return std::make_unique<Direct3D>(arguments...);
}

struct GeometryPictures {
    std::vector<unsigned char> opengl;
    std::vector<unsigned char> direct3d;
};

// Static meshes: position x, y and z (with the normal), colour from both texture coordinate
// sets and the normal; instances placed apart along x by their number.
inline const TwinPrograms MESH_PROGRAMS("a0.x + INSTANCE * 0.9, a0.y, a2.w, 1.0",
                                        "a1.x, a1.y, a2.x * 0.5 + 0.5, a2.z * 0.5 + 0.5", 3);
// The skinned layout: bone indices, weights, texture coordinates, normal with z, tangent.
inline const TwinPrograms SKINNED_PROGRAMS("a0.x, a0.y, a4.w, 1.0",
                                           "a3.x, a3.y, a4.x * 0.5 + 0.5, a2.x");
// Dynamic meshes of a position (three floats) and a colour (four normalised bytes).
inline const TwinPrograms DYNAMIC_PROGRAMS("a0.x, a0.y, a0.z, 1.0", "a1");

// Column-major: a mesh turned so that three faces show, z kept at 0.5.
inline constexpr float MESH_TRANSFORM[16] = {0.45f, -0.15f, 0, 0, 0.2f,  0.45f, 0,    0,
                                             0.25f, 0.3f,   0, 0, -0.3f, 0.05f, 0.5f, 1};
// Clip space as it is, z at 0.5.
inline constexpr float IDENTITY_TRANSFORM[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1};

inline const MeshDynamicAttribute DYNAMIC_FORMAT[2] = {{0, MeshDynamic::TYPE_FLOAT, 3},
                                                       {12, MeshDynamic::TYPE_UBYTE, 4}};

struct DynamicVertex {
    float position[3];
    unsigned char color[4];
};

// A box of one bone in its bind pose, every vertex weighted 1 on it.
inline void addSkinnedBox(MeshSkinned &mesh) {
    Mesh box;
    box.addBoxSurface(vec3(1.0f));
    const MeshSurface &s = box.getSurface(0);
    std::vector<MeshSkinnedVertex> vertices(static_cast<size_t>(s.num_vertex));
    for (int i = 0; i < s.num_vertex; i++) {
        static_cast<MeshVertex &>(vertices[size_t(i)]) = s.vertex[i];
        vertices[size_t(i)].num_weights = 1;
        vertices[size_t(i)].weights[0] = {0, 1.0f};
    }
    MeshSkinnedTransform bind = MeshSkinnedTransform::identity();
    mesh.addBone("root", -1);
    mesh.addFrame(&bind);
    mesh.addSurface("box", vertices.data(), s.num_vertex, s.indices, s.num_indices);
}

class D3D9GeometryScene : public D3D9DeviceTest {
protected:
    static constexpr int SIZE = 128;

    // draw (true for the OpenGL classes) runs with its program bound and set up.
    GeometryPictures comparePictures(const TwinPrograms &programs, const float transform[16],
                                     const std::function<void(bool opengl)> &draw) {
        GeometryPictures pictures;
        pictures.opengl = drawOpenGLProgram(
            SIZE, SIZE, programs.opengl.c_str(),
            [&](Shader &shader) { shader.setParameterFloat("transform", transform, 16); },
            [&](Shader &) { draw(true); });
        pictures.direct3d =
            drawDirect3D(programs.direct3d.c_str(), transform, [&] { draw(false); });
        return pictures;
    }

    std::vector<unsigned char> drawDirect3D(const char *program, const float transform[16],
                                            const std::function<void()> &draw) {
        IDirect3DDevice9 *d = D3D9Ext::getDevice();
        IDirect3DSurface9 *target = D3D9Surface::createTarget(d, SIZE, SIZE);
        if (target == nullptr)
            return {};
        LogRecorder log;
        D3D9Shader shader(program, nullptr);
        EXPECT_NE(shader.getVertexShader(), nullptr) << ::testing::PrintToString(log.texts("e"));
        d->SetRenderTarget(0, target);
        d->SetDepthStencilSurface(nullptr);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3D9Ext::setViewport(0, 0, SIZE, SIZE);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        shader.bind();
        float shifted[16];
        std::copy(transform, transform + 16, shifted);
        shifted[12] -= shifted[15] / SIZE;
        shifted[13] += shifted[15] / SIZE;
        shader.setParameterFloat(shader.findParameter("transform"), shifted, 16);
        d->BeginScene();
        draw();
        d->EndScene();
        shader.unbind();
        std::vector<unsigned char> pixels = D3D9Surface::readTarget(d);
        target->Release();
        return pixels;
    }

    static int differingBytes(const GeometryPictures &pictures) {
        if (pictures.opengl.size() != pictures.direct3d.size() || pictures.opengl.empty())
            return -1;
        int differing = 0;
        for (size_t i = 0; i < pictures.opengl.size(); i++)
            differing += pictures.opengl[i] != pictures.direct3d[i];
        return differing;
    }

    static int maxDifference(const GeometryPictures &pictures) {
        return D3D9Surface::maxDifference(pictures.opengl, pictures.direct3d);
    }

    // Pixels of any colour but black.
    static int coveredPixels(const std::vector<unsigned char> &pixels) {
        int covered = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            covered += pixels[i] || pixels[i + 1] || pixels[i + 2];
        return covered;
    }
};

class DrawRecorder {
public:
    struct Call {
        D3DPRIMITIVETYPE type;
        INT base_vertex;
        UINT vertices;
        UINT start;
        UINT count;
    };

    explicit DrawRecorder(IDirect3DDevice9 *device)
        : hook(device, &IDirect3DDevice9::DrawIndexedPrimitive,
               reinterpret_cast<const void *>(&record), DEVICE9_METHODS) {
        active() = this;
    }
    ~DrawRecorder() { active() = nullptr; }

    std::vector<Call> calls;

private:
    using Draw = HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT,
                                   UINT);

    static DrawRecorder *&active() {
        static DrawRecorder *recorder = nullptr;
        return recorder;
    }
    static HRESULT WINAPI record(IDirect3DDevice9 *device, D3DPRIMITIVETYPE type, INT base,
                                 UINT minimum, UINT vertices, UINT start, UINT count) {
        DrawRecorder *self = active();
        self->calls.push_back({type, base, vertices, start, count});
        return self->hook.original<Draw>()(device, type, base, minimum, vertices, start, count);
    }

    MethodHook hook;
};

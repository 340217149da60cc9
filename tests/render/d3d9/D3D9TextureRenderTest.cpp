// Direct3D 9 render textures on a real device of Wine's: what each flag word makes, a
// multisampled target resolved against the OpenGL back end's, the surfaces bound and given back
// (read from the device, the saved ones counted through a hook of its method table), the
// attachment refusals and the memory.

#include "render/d3d9/D3D9TextureRender.h"
#include "image/Image.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9RenderTarget.h"
#include "render/d3d9/D3D9Shader.h"
#include "render/d3d9/D3D9Texture.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9FfpScene.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/render/d3d9/D3D9TargetTest.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLFfp.h"
#include "tests/support/OpenGLQuad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The shaders below hold values worked out from this edge, so it can't change alone. Half a pixel
// in clip space is 1 / 64 = 0.015625, the shift added in the depth and lookup vertex programs, and
// half a pixel's step of the reference is 0.3 / 64 = 0.0046875, which makes their 0.5046875.
constexpr int TARGET_EDGE = 64;

class D3D9TextureRenders : public D3D9TargetTest<TARGET_EDGE, TARGET_EDGE> {
protected:
    // GetRenderTarget adds a reference, which is dropped at once: the result is for comparing
    // pointers, not for keeping. An index with nothing bound makes the call fail and gives null.
    IDirect3DSurface9 *boundTarget(int index) const {
        IDirect3DSurface9 *surface = nullptr;
        if (SUCCEEDED(device->device->GetRenderTarget(DWORD(index), &surface)))
            surface->Release();
        return surface;
    }
    // Works as boundTarget does for the depth surface, so null here means that no depth is bound.
    IDirect3DSurface9 *boundDepth() const {
        IDirect3DSurface9 *surface = nullptr;
        if (SUCCEEDED(device->device->GetDepthStencilSurface(&surface)))
            surface->Release();
        return surface;
    }
};

// A null surface gives an all-zero description, whose Format is D3DFMT_UNKNOWN. The tables use
// that value for "no surface of its own", so no caller needs a null check.
D3DSURFACE_DESC describe(IDirect3DSurface9 *surface) {
    D3DSURFACE_DESC desc = {};
    if (surface)
        surface->GetDesc(&desc);
    return desc;
}

// Level 0 of a 2D texture or face 0 of a cube, released at once (the texture keeps it).
IDirect3DSurface9 *surfaceOf(const D3D9Texture &texture) {
    // The get calls hand out a reference, hence the Release. Comparing the result with boundTarget
    // relies on a texture giving the same surface pointer each time the same level or face is
    // asked for.
    IDirect3DSurface9 *surface = texture.getType() == Texture::TEXTURE_CUBE
                                     ? texture.getSurfaceCube(0)
                                     : texture.getSurface2D();
    if (surface)
        surface->Release();
    return surface;
}

constexpr int OWN = TextureRender::OWN_COLOR | TextureRender::OWN_DEPTH;

// The red channel of each pixel.
std::vector<unsigned char> maskedRed(const std::vector<unsigned char> &pixels) {
    std::vector<unsigned char> red;
    // Steps over four bytes a pixel with red first, so the pixels must be in RGBA8 order.
    for (size_t i = 0; i < pixels.size(); i += 4)
        red.push_back(pixels[i]);
    return red;
}

TEST_F(D3D9TextureRenders, FlagsMakeTexturesAndSurfaces) {
    // The memory column is the bytes per pixel of colour and depth together, times the area. RGBA8
    // with D24S8 is 4 + 4 = 8, so 64 * 64 * 8 = 32768 bytes; R5G6B5 with D16 is 2 + 2; RGBA16F
    // with D24 is 8 + 4. A NULL colour adds nothing, which leaves the 4 of the depth. DEPTH_24
    // alone gives a D24 texture when the depth is owned, but a D24S8 surface when it is not.
    const struct {
        const char *name;
        int flags;
        int color_format; // -1: no own colour texture
        int depth_format; // -1: no own depth texture
        D3DFORMAT color_surface;
        D3DFORMAT depth_surface;
        size_t memory;
    } rows[] = {
        {"RGBA8 texture, D24S8 surface",
         TextureRender::OWN_COLOR | TextureRender::COLOR_RGBA8 | TextureRender::DEPTH_24 |
             TextureRender::DEPTH_STENCIL,
         Texture::FORMAT_RGBA8, -1, D3DFMT_UNKNOWN, D3DFMT_D24S8, TARGET_EDGE * TARGET_EDGE * 8},
        {"surfaces only, R5G6B5 wins",
         TextureRender::COLOR_R5G6B5 | TextureRender::COLOR_RGBA16F | TextureRender::DEPTH_16, -1,
         -1, D3DFMT_R5G6B5, D3DFMT_D16, TARGET_EDGE * TARGET_EDGE * 4},
        {"both textures", OWN | TextureRender::COLOR_RGBA16F | TextureRender::DEPTH_24,
         Texture::FORMAT_RGBA16F, Texture::FORMAT_D24, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN,
         TARGET_EDGE * TARGET_EDGE * 12},
        {"packed depth texture",
         OWN | TextureRender::COLOR_RGB10A2 | TextureRender::DEPTH_24 |
             TextureRender::DEPTH_STENCIL,
         Texture::FORMAT_RGB10A2, Texture::FORMAT_D24S8, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN,
         TARGET_EDGE * TARGET_EDGE * 8},
        {"NULL colour, never a texture",
         TextureRender::OWN_COLOR | TextureRender::COLOR_NULL | TextureRender::DEPTH_24, -1, -1,
         D3DFMT_UNKNOWN, D3DFMT_D24S8, TARGET_EDGE * TARGET_EDGE * 4},
        {"NULL colour surface", TextureRender::COLOR_NULL | TextureRender::DEPTH_24, -1, -1,
         D3DFORMAT(MAKEFOURCC('N', 'U', 'L', 'L')), D3DFMT_D24S8, TARGET_EDGE * TARGET_EDGE * 4},
        {"nothing", 0, -1, -1, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN, 0},
    };
    for (const auto &row : rows) {
        D3D9TextureRender render;
        // A failure here returns from the whole test, so the rows after it are not tried; the
        // EXPECT checks below let the loop go on.
        ASSERT_EQ(render.create2D(TARGET_EDGE, TARGET_EDGE, row.flags), 1) << row.name;
        EXPECT_EQ(render.isCompleted(), 1) << row.name;
        D3D9Texture *color = render.getOwnColorTexture();
        D3D9Texture *depth = render.getOwnDepthTexture();
        EXPECT_EQ(color ? color->getFormat() : -1, row.color_format) << row.name;
        EXPECT_EQ(depth ? depth->getFormat() : -1, row.depth_format) << row.name;
        // Without any setColorTexture call, attachment 0 is the own texture itself, or null when
        // there is none.
        EXPECT_EQ(render.getColorTexture(0), color) << row.name;
        EXPECT_EQ(render.getDepthTexture(), depth) << row.name;
        D3D9RenderTarget *target = render.getRenderTarget();
        // An own texture takes the place of the render target's surface, so those rows expect
        // D3DFMT_UNKNOWN here. In a row without one the format must come from the surface.
        EXPECT_EQ(describe(target->getColorSurface()).Format, row.color_surface) << row.name;
        EXPECT_EQ(describe(target->getDepthSurface()).Format, row.depth_surface) << row.name;
        EXPECT_EQ(render.getMemoryUsage(), row.memory) << row.name;
        if (color) {
            // The row flags contain neither NO_CLAMP nor LINEAR, so these are the defaults:
            // clamped on all three axes and point filtered.
            EXPECT_EQ(color->getFlags(), D3D9Texture::USAGE_RENDER | Texture::CLAMP_X |
                                             Texture::CLAMP_Y | Texture::CLAMP_Z |
                                             Texture::FILTER_POINT)
                << row.name;
        }
    }
}

TEST_F(D3D9TextureRenders, OwnTexturesRepeatAndFilterAsAsked) {
    D3D9TextureRender render;
    // The opposite of the defaults checked in the table: NO_CLAMP drops the three clamp flags and
    // LINEAR takes the place of the point filter.
    render.createCube(16, 16,
                      TextureRender::OWN_COLOR | TextureRender::COLOR_RGBA8 |
                          TextureRender::NO_CLAMP | TextureRender::LINEAR);
    ASSERT_NE(render.getOwnColorTexture(), nullptr);
    EXPECT_EQ(render.getOwnColorTexture()->getType(), Texture::TEXTURE_CUBE);
    EXPECT_EQ(render.getOwnColorTexture()->getFlags(),
              D3D9Texture::USAGE_RENDER | Texture::FILTER_LINEAR);
    EXPECT_EQ(render.getNumLayers(), 6);
    // Arrays are refused with 0. This comes after the cube's checks, as it is called on the same
    // object.
    EXPECT_EQ(render.create2DArray(16, 16, 2, TextureRender::COLOR_RGBA8), 0);
}

TEST_F(D3D9TextureRenders, RefusalsAreLogged) {
    LogRecorder log;
    // Stencil needs the 24-bit depth, so this pair of flags leaves the target incomplete and not
    // merely without stencil.
    D3D9TextureRender stencil;
    stencil.create2D(TARGET_EDGE, TARGET_EDGE,
                     TextureRender::DEPTH_16 | TextureRender::DEPTH_STENCIL);
    EXPECT_EQ(stencil.isCompleted(), 0);
    EXPECT_TRUE(log.hasError("D3D9RenderTarget::D3D9RenderTarget(): can't use 8 bit stencil with "
                             "16 bits depth\n"))
        << log.errors;

    // Cleared before each case, so that a message of the case before can't satisfy the next check.
    log.clear();
    D3D9TextureRender cube;
    cube.createCube(16, 16,
                    TextureRender::OWN_COLOR | TextureRender::COLOR_RGBA8 |
                        TextureRender::OWN_DEPTH | TextureRender::DEPTH_24);
    // The whole list is compared, not searched, so a second message of the kinds asked for would
    // fail the test as well.
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{
                  "D3D9FrameBuffer::setDepthTexture(): unknown texture format RGBA8\n"});
    // After the refusal the cube has no depth at all: no texture is attached and no surface is
    // made in its place.
    EXPECT_EQ(cube.getDepthTexture(), nullptr);
    EXPECT_EQ(cube.getRenderTarget()->getDepthSurface(), nullptr);

    log.clear();
    D3D9Texture depth(TARGET_EDGE, TARGET_EDGE, Texture::FORMAT_D24, D3D9Texture::USAGE_RENDER);
    // A depth format is no colour attachment. The refused call must leave slot 1 empty and not
    // hold the texture.
    cube.setColorTexture(1, &depth);
    EXPECT_TRUE(log.hasError("D3D9FrameBuffer::setColorTexture(): unknown texture format D24\n"));
    EXPECT_EQ(cube.getColorTexture(1), nullptr);
}

/* Binding: the attached textures' surfaces while enabled, then what was bound before.
 */

TEST_F(D3D9TextureRenders, EnableBindsTheAttachmentsAndDisableGivesBack) {
    D3D9TextureRender render;
    // 32 x 16 differs from the fixture's 64 x 64 in both directions, so the viewport checks can
    // tell the two targets apart.
    render.create2D(32, 16, OWN | TextureRender::COLOR_RGBA8 | TextureRender::DEPTH_24);
    D3D9Texture second(32, 16, Texture::FORMAT_RGBA16F, D3D9Texture::USAGE_RENDER);
    render.setColorTexture(1, &second);
    // Taken before enable, as these are the pointers that disable must bring back.
    IDirect3DSurface9 *screen = boundTarget(0);
    IDirect3DSurface9 *screen_depth = boundDepth();
    // Gives D3D9Ext's viewport a known value, which the last check of the test expects again after
    // disable.
    D3D9Ext::setViewport(0, 0, TARGET_EDGE, TARGET_EDGE);
    render.enable();
    EXPECT_EQ(render.isEnabled(), 1);
    EXPECT_EQ(boundTarget(0), surfaceOf(*render.getOwnColorTexture()));
    EXPECT_EQ(boundTarget(1), surfaceOf(second));
    // Slot 2 has no attachment, so enable must leave it without a surface.
    EXPECT_EQ(boundTarget(2), nullptr);
    EXPECT_EQ(boundDepth(), surfaceOf(*render.getOwnDepthTexture()));
    EXPECT_EQ(std::vector<int>(D3D9Ext::getViewport(), D3D9Ext::getViewport() + 4),
              (std::vector<int>{0, 0, 32, 16}));
    // Changed while enabled, bound at once; null at 0 is the own texture again.
    render.setColorTexture(1, nullptr);
    EXPECT_EQ(boundTarget(1), nullptr);
    // The texture has left slot 1 by now, so it is never bound to two targets at once.
    render.setColorTexture(0, &second);
    EXPECT_EQ(boundTarget(0), surfaceOf(second));
    render.setColorTexture(0, nullptr);
    EXPECT_EQ(boundTarget(0), surfaceOf(*render.getOwnColorTexture()));
    render.disable();
    EXPECT_EQ(boundTarget(0), screen);
    EXPECT_EQ(boundDepth(), screen_depth);
    EXPECT_EQ(std::vector<int>(D3D9Ext::getViewport(), D3D9Ext::getViewport() + 4),
              (std::vector<int>{0, 0, TARGET_EDGE, TARGET_EDGE}));
}

// A cube binds one face at a time: enable takes face 0, and setLayer on an enabled render rebinds
// straight away, without a second enable.
TEST_F(D3D9TextureRenders, SetLayerBindsTheCubesFace) {
    D3D9TextureRender render;
    render.createCube(16, 16, TextureRender::OWN_COLOR | TextureRender::COLOR_RGBA8);
    D3D9Texture *cube = render.getOwnColorTexture();
    render.enable();
    EXPECT_EQ(boundTarget(0), surfaceOf(*cube));
    render.setLayer(3);
    // Holds a reference of its own until the Release below, so the pointer stays good through the
    // comparison.
    IDirect3DSurface9 *face = cube->getSurfaceCube(3);
    EXPECT_EQ(boundTarget(0), face);
    face->Release();
    EXPECT_EQ(render.getLayer(), 3);
    render.disable();
}

using GetRenderTargetFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, IDirect3DSurface9 **);
// The replaced method is a plain function with no room for a context, so it finds its hook through
// this pointer. It is set only around the enable call, and the replacement would dereference null
// outside that time.
MethodHook *get_target_hook = nullptr;
// The indices in the order asked, so the test sees the count and the order of the calls and not
// just which targets were touched.
std::vector<DWORD> asked_targets;

// Notes the index and passes the call on. Without the original's answer enable would have no
// surfaces to save, and disable nothing to give back.
HRESULT WINAPI countGetRenderTarget(IDirect3DDevice9 *device, DWORD index,
                                    IDirect3DSurface9 **surface) {
    asked_targets.push_back(index);
    return get_target_hook->original<GetRenderTargetFunc>()(device, index, surface);
}

// With the held capabilities cut to two targets, only targets 0 and 1 are saved and bound.
TEST_F(D3D9TextureRenders, EnableKeepsToTheDevicesTargets) {
    // These capabilities are held for the whole program, not for this test. The count must be put
    // back before the end, so no ASSERT, which would return early, may stand between the change
    // and the line that restores it.
    auto *caps = const_cast<D3DCAPS9 *>(D3D9Ext::getCaps());
    DWORD targets = caps->NumSimultaneousRTs;
    caps->NumSimultaneousRTs = 2;
    // others[0] is bound to target 1, others[1] to target 2 and others[2] to target 3; the checks
    // below use this shift by one. The vector holds the references until the end of the test.
    std::vector<IDirect3DSurface9 *> others;
    for (DWORD index = 1; index < 4; index++) {
        others.push_back(D3D9Surface::createTarget(device->device, TARGET_EDGE, TARGET_EDGE));
        device->device->SetRenderTarget(index, others.back());
    }
    D3D9TextureRender render;
    render.create2D(TARGET_EDGE, TARGET_EDGE, TextureRender::COLOR_RGBA8);
    {
        // The hook lives in a block of its own, because boundTarget calls the same method further
        // down and must reach the real one.
        MethodHook hook(device->device, &IDirect3DDevice9::GetRenderTarget,
                        reinterpret_cast<const void *>(&countGetRenderTarget), DEVICE9_METHODS);
        get_target_hook = &hook;
        asked_targets.clear();
        render.enable();
        get_target_hook = nullptr;
    }
    // One question for each of the two allowed targets. A 2 or 3 in the list would mean that the
    // real device's count was used instead of the held one.
    EXPECT_EQ(asked_targets, (std::vector<DWORD>{0, 1}));
    EXPECT_EQ(boundTarget(0), render.getRenderTarget()->getColorSurface());
    // The render has a single colour attachment, so the other allowed target is emptied, while
    // target 2, beyond the limit, keeps its surface.
    EXPECT_EQ(boundTarget(1), nullptr);
    EXPECT_EQ(boundTarget(2), others[1]);
    render.disable();
    EXPECT_EQ(boundTarget(0), target);
    EXPECT_EQ(boundTarget(1), others[0]);
    EXPECT_EQ(boundTarget(3), others[2]);
    caps->NumSimultaneousRTs = targets;
    // Unbound before the release, so that the next test on the shared device starts with target 0
    // alone.
    for (DWORD index = 1; index < 4; index++)
        device->device->SetRenderTarget(index, nullptr);
    for (IDirect3DSurface9 *surface : others)
        surface->Release();
}

/* Multisampling: drawing goes to the own 4-sample surface, flush resolves it into the texture,
 * which equals the OpenGL back end's resolved target away from the triangle's edges.
 */

TEST_F(D3D9TextureRenders, AMultisampledTargetResolvesAsOpenGLs) {
    // One flag word for both back ends, so the OpenGL target is made with the same format and
    // sample count.
    constexpr int flags =
        TextureRender::OWN_COLOR | TextureRender::COLOR_RGBA8 | TextureRender::MULTISAMPLE_4;
    D3D9TextureRender render;
    render.create2D(TARGET_EDGE, TARGET_EDGE, flags);
    ASSERT_EQ(render.isCompleted(), 1);
    ASSERT_NE(render.getOwnColorTexture(), nullptr);
    IDirect3DSurface9 *samples = render.getRenderTarget()->getColorSurface();
    EXPECT_EQ(describe(samples).MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(describe(samples).Format, D3DFMT_A8R8G8B8);
    render.enable();
    EXPECT_EQ(boundTarget(0), samples);
    EXPECT_EQ(D3D9Ext::getMultisample(), 4);
    // A new render target has undefined contents, and the fixture cleared only its own target.
    device->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    OpenGLFfpScene scene = slantedTriangle();
    drawD3D9FfpScene(device->device, Ffp::get(), TARGET_EDGE, TARGET_EDGE, scene);
    render.flush();
    render.disable();
    Image resolved;
    ASSERT_EQ(render.getOwnColorTexture()->getImage(resolved), 1);
    std::vector<unsigned char> d3d9(resolved.getPixels(0),
                                    resolved.getPixels(0) + resolved.getSize());
    std::vector<unsigned char> gl = drawOpenGLTarget(TARGET_EDGE, TARGET_EDGE, flags, scene);
    ASSERT_EQ(gl.size(), d3d9.size());
    int inside = 0, edges = 0, differing_edges = 0;
    for (size_t pixel = 0; pixel < d3d9.size() / 4; pixel++) {
        // A pixel partly covered in either picture lies on an edge, where the sample
        // positions of the two differ.
        auto partial = [](unsigned char red) { return red != 0 && red != 255; };
        // Edges are told by red alone. With red 255 on a cleared target, a pixel covered in two of
        // four samples resolves to about 128 and counts as an edge. One that is 255 in one picture
        // and 0 in the other is no edge, so a misplaced triangle still fails the comparison.
        bool edge = partial(d3d9[pixel * 4]) || partial(gl[pixel * 4]);
        for (int channel = 0; channel < 4; channel++) {
            int difference = d3d9[pixel * 4 + channel] - gl[pixel * 4 + channel];
            if (!edge)
                EXPECT_LE(std::abs(difference), 1) << pixel;
            else if (difference)
                differing_edges++;
        }
        (edge ? edges : inside)++;
    }
    // Both kinds of pixel must occur, otherwise an empty or fully covered picture would pass
    // without testing the resolve.
    EXPECT_GT(edges, 0);
    EXPECT_GT(inside, 0);
    // Goes into the test report only; differences on edges fail nothing.
    RecordProperty("differing edge channels", differing_edges);
}

// A strip of four x, y positions drawn by the program.
void drawStrip(IDirect3DDevice9 *d, D3D9Shader &shader, const float quad[8]) {
    // One element of two floats at offset 0, which has to match the vertex stride of 2 *
    // sizeof(float) given to the draw.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9 *declaration = nullptr;
    // ASSERT leaves only this helper, so after a failure the calling test goes on with nothing
    // drawn.
    ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    d->SetVertexDeclaration(declaration);
    shader.bind();
    d->BeginScene();
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 2 * sizeof(float));
    d->EndScene();
    shader.unbind();
    // Taken off the device before the test's own reference is dropped, so the device does not keep
    // the declaration in use.
    d->SetVertexDeclaration(nullptr);
    declaration->Release();
}

/* Four colour targets written at once by a program of four outputs, each a constant colour,
 * over a quad that leaves the targets' edges alone; OpenGL's twin writes its four the same way.
 */

const char FOUR_OUTPUTS_VERTEX[] = "vs.3.0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n";
// These constants must equal those of the OpenGL program, since the pictures may not differ at
// all. The fourth output, for one, is stored as 51, 102, 153, 204.
const char FOUR_OUTPUTS_PIXEL[] =
    "ps.3.0\ndef c0, 1, 0.5, 0.25, 1\ndef c1, 0, 1, 0, 0.5\ndef c2, 0.75, 0, 1, 1\n"
    "def c3, 0.2, 0.4, 0.6, 0.8\nmov oC0, c0\nmov oC1, c1\nmov oC2, c2\nmov oC3, c3\n";
// The scaling by 0.5 and 0.75 is what the Direct3D strip has in its positions already; the two
// must change together.
const char FOUR_OUTPUTS_GL[] = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
void main() { gl_Position = vec4(s_attribute_0.xy * vec2(0.5, 0.75), 0.0, 1.0); }
#endif
#ifdef FRAGMENT
##version 150
out vec4 s_frag_data_0;
out vec4 s_frag_data_1;
out vec4 s_frag_data_2;
out vec4 s_frag_data_3;
void main() {
    s_frag_data_0 = vec4(1.0, 0.5, 0.25, 1.0);
    s_frag_data_1 = vec4(0.0, 1.0, 0.0, 0.5);
    s_frag_data_2 = vec4(0.75, 0.0, 1.0, 1.0);
    s_frag_data_3 = vec4(0.2, 0.4, 0.6, 0.8);
}
#endif
)";

TEST_F(D3D9TextureRenders, FourTargetsEqualOpenGLsFour) {
    IDirect3DDevice9 *d = device->device;
    D3D9Shader shader(FOUR_OUTPUTS_VERTEX, FOUR_OUTPUTS_PIXEL, nullptr);
    ASSERT_NE(shader.getFragmentShader(), nullptr);
    std::vector<std::unique_ptr<D3D9Texture>> textures;
    D3D9TextureRender render;
    // Flags of 0 own nothing, so every attachment of this render comes from setColorTexture.
    render.create2D(TARGET_EDGE, TARGET_EDGE, 0);
    for (int i = 0; i < 4; i++) {
        textures.push_back(std::make_unique<D3D9Texture>(
            TARGET_EDGE, TARGET_EDGE, Texture::FORMAT_RGBA8, D3D9Texture::USAGE_RENDER));
        // The pixels around the quad are compared too, and a fresh render target holds undefined
        // values there.
        d->ColorFill(surfaceOf(*textures.back()), nullptr, 0);
        // The render gets a bare pointer. The vector owns the textures and is declared first, so
        // it is destroyed after the render; its growth moves only the unique_ptrs, not the
        // textures.
        render.setColorTexture(i, textures.back().get());
    }
    // The strip of the OpenGL program's quad, moved by half a pixel: Direct3D 9 samples pixels
    // at their corners.
    const float half = 1.0f / TARGET_EDGE;
    // Half a pixel is 1 / 64 because clip space is 2 wide for 64 pixels. The quad from -0.5 to 0.5
    // and -0.75 to 0.75 covers columns 16 to 47 and rows 8 to 55, which leaves a border on every
    // side.
    const float quad[8] = {-0.5f - half, 0.75f + half,  0.5f - half, 0.75f + half,
                           -0.5f - half, -0.75f + half, 0.5f - half, -0.75f + half};
    render.enable();
    drawStrip(d, shader, quad);
    render.disable();
    std::vector<std::vector<unsigned char>> gl =
        drawOpenGLQuadTargets(TARGET_EDGE, TARGET_EDGE, 4, FOUR_OUTPUTS_GL);
    ASSERT_EQ(gl.size(), 4u);
    for (int i = 0; i < 4; i++) {
        Image image;
        ASSERT_EQ(textures[size_t(i)]->getImage(image), 1);
        std::vector<unsigned char> d3d9(image.getPixels(0), image.getPixels(0) + image.getSize());
        EXPECT_EQ(D3D9Surface::maxDifference(d3d9, gl[size_t(i)]), 0) << "target " << i;
        // Two pictures of zeros would be equal as well, so each target must have received
        // something.
        EXPECT_NE(d3d9, std::vector<unsigned char>(d3d9.size(), 0)) << "target " << i;
    }
}

/* A depth-only pass through the NULL colour format into a D24S8 texture, its depth rising from
 * 0.2 at the left to 0.8 at the right; then lookups comparing against a reference rising from
 * the bottom the same way, lit where the reference is not beyond the stored depth. The
 * reference lies half a pixel's step above the depths of the pixel centres, so that no lookup
 * is a tie. OpenGL's twin draws the same two passes (its clip depth from -1, its texture rows
 * from the bottom).
 */

const char DEPTH_VERTEX[] =
    "vs.3.0\ndcl_position v0\ndcl_position o0\ndef c0, 0.3, 0.5, 0, 1\n"
    "def c1, -0.015625, 0.015625, 0, 0\nadd o0.xy, v0.xy, c1.xy\nmad o0.z, v0.x, c0.x, c0.y\n"
    "mov o0.w, c0.w\n";
// The texture coordinate is x * 0.5 + 0.5 and y * -0.5 + 0.5, turned over because Direct3D's first
// row is the top one. The reference in o1.z is y * 0.3 + 0.5046875, and w is 1, so the projection
// changes nothing. Both come from the unshifted v0; only the position takes the half pixel.
const char LOOKUP_VERTEX[] =
    "vs.3.0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1\ndef c0, 0.5, -0.5, 0.3, 1\n"
    "def c1, -0.015625, 0.015625, 0, 0.5046875\nadd o0.xy, v0.xy, c1.xy\nmov o0.z, c1.z\n"
    "mov o0.w, c0.w\nmad o1.x, v0.x, c0.x, c0.x\nmad o1.y, v0.y, c0.y, c0.x\n"
    "mad o1.z, v0.y, c0.z, c1.w\nmov o1.w, c0.w\n";
const char WHITE_PIXEL[] = "ps.3.0\ndef c0, 1, 1, 1, 1\nmov oC0, c0\n";
// On a texture of a depth format the sampler compares o1.z with the stored depth and returns the
// outcome, not the depth, so the result can be written out as a colour.
const char LOOKUP_PIXEL[] = "ps.3.0\ndcl_texcoord0 v0\ndcl_2d s0\ntexldp r0, v0, s0\nmov oC0, r0\n";
// x * 0.6 in clip space becomes x * 0.3 + 0.5 in the depth buffer, as OpenGL halves it and adds
// 0.5: again 0.2 to 0.8.
const char DEPTH_GL[] = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
void main() { gl_Position = vec4(s_attribute_0.xy, s_attribute_0.x * 0.6, 1.0); }
#endif
#ifdef FRAGMENT
##version 150
out vec4 s_frag_color;
void main() { s_frag_color = vec4(1.0); }
#endif
)";
// The same reference as in the Direct3D program, but with y not turned over, since the first
// texture row is the bottom one here.
const char LOOKUP_GL[] = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
out vec4 coord;
void main() {
    gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0);
    coord = vec4(s_attribute_0.xy * 0.5 + 0.5, s_attribute_0.y * 0.3 + 0.5046875, 1.0);
}
#endif
#ifdef FRAGMENT
##version 150
uniform sampler2DShadow s_texture_0;
in vec4 coord;
out vec4 s_frag_color;
void main() { s_frag_color = vec4(textureProj(s_texture_0, coord)); }
#endif
)";

// A quad of x, y over the whole target.
void drawWholeQuad(IDirect3DDevice9 *d, D3D9Shader &shader) {
    // Not shifted by half a pixel, unlike the four targets' quad: the vertex programs drawn with
    // it add the shift themselves.
    const float quad[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
    drawStrip(d, shader, quad);
}

TEST_F(D3D9TextureRenders, ADepthOnlyPassGivesOpenGLsShadowLookups) {
    IDirect3DDevice9 *d = device->device;
    D3D9Shader depth_shader(DEPTH_VERTEX, WHITE_PIXEL, nullptr);
    D3D9Shader lookup_shader(LOOKUP_VERTEX, LOOKUP_PIXEL, nullptr);
    ASSERT_NE(depth_shader.getVertexShader(), nullptr);
    ASSERT_NE(lookup_shader.getFragmentShader(), nullptr);
    D3D9TextureRender render;
    render.create2D(TARGET_EDGE, TARGET_EDGE,
                    TextureRender::COLOR_NULL | TextureRender::OWN_DEPTH | TextureRender::DEPTH_24 |
                        TextureRender::DEPTH_STENCIL);
    ASSERT_NE(render.getOwnDepthTexture(), nullptr);
    EXPECT_EQ(render.getOwnDepthTexture()->getFormat(), Texture::FORMAT_D24S8);
    render.enable();
    // The fixture turned the depth test off, and without it nothing would be written to the depth
    // texture. Cleared to 1, the buffer lets every depth from 0.2 to 0.8 pass.
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    drawWholeQuad(d, depth_shader);
    // The depth texture must be off the device as a depth surface before it is sampled. This also
    // brings back the fixture's target, which the lookup draws into and readTarget reads.
    render.disable();
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    render.getOwnDepthTexture()->bindFragment(0);
    drawWholeQuad(d, lookup_shader);
    D3D9Texture::unbindFragment(0);
    std::vector<unsigned char> d3d9 = D3D9Surface::readTarget(d);
    std::vector<unsigned char> gl =
        drawOpenGLShadowLookup(TARGET_EDGE, TARGET_EDGE, DEPTH_GL, LOOKUP_GL);
    ASSERT_EQ(gl.size(), d3d9.size());
    // Column i stores 0.2 + 0.3 * (2i + 1) / 64, and row j from the bottom asks with 0.2 + 0.3 *
    // (2j + 2) / 64, so a pixel is lit exactly where i is greater than j. The bottom right one
    // (63, 0) is lit and the top left one (0, 63) is dark.
    EXPECT_EQ(maskedRed(d3d9), maskedRed(gl));
    // Lit below the diagonal and at the right, dark at the top left.
    EXPECT_EQ(gl[((TARGET_EDGE - 1) * TARGET_EDGE + TARGET_EDGE - 1) * 4], 255);
    EXPECT_EQ(gl[0], 0);
}

TEST_F(D3D9TextureRenders, DestroyForgetsEverythingUntilMadeAgain) {
    D3D9TextureRender render;
    render.create2D(TARGET_EDGE, TARGET_EDGE,
                    OWN | TextureRender::COLOR_RGBA8 | TextureRender::DEPTH_24);
    // Drops the own textures and the memory count together, so a destroyed render answers null and
    // 0 and not with stale pointers.
    render.destroy();
    EXPECT_EQ(render.getColorTexture(0), nullptr);
    EXPECT_EQ(render.getOwnColorTexture(), nullptr);
    EXPECT_EQ(render.getMemoryUsage(), 0u);
    render.clear();
    EXPECT_EQ(render.getFlags(), 0);
    // A render with no attachments counts as complete, as in the table's "nothing" row.
    EXPECT_EQ(render.isCompleted(), 1);
}

} // namespace

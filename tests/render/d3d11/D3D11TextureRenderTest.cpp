// Direct3D 11 render textures and targets on a real device of Wine's: the own textures and
// buffers each set of flags makes and what enable binds of them (read back at the context), the
// resolves that flush makes (counted at the context's method table), faces chosen by the layer,
// the refused attachments and constructions, and what disable puts back.

#include "render/d3d11/D3D11TextureRender.h"
#include "render/d3d11/D3D11RenderTarget.h"
#include "tests/render/d3d11/D3D11TextureFixture.h"
#include "tests/render/d3d11/OpenGLTexturedQuad.h"

namespace d3d11_texture_test {

using TR = TextureRender;
using T = Texture;

// The replacement method has no room for a pointer to the test, so its counter lives in a function
// static. It is plain and unsynchronised, which suits main-thread tests, and it runs on until a
// test sets it to 0.
int &resolves() {
    static int count = 0;
    return count;
}

using ResolveFunc = void(WINAPI *)(ID3D11DeviceContext *, ID3D11Resource *, UINT, ID3D11Resource *,
                                   UINT, DXGI_FORMAT);

// Null until SetUp stores the context's own method here; countResolve calls through it without a
// check.
ResolveFunc &realResolve() {
    static ResolveFunc real = nullptr;
    return real;
}

// Stands in for a COM method, so the calling convention and the arguments must match exactly, with
// the context as the explicit first one.
void WINAPI countResolve(ID3D11DeviceContext *context, ID3D11Resource *destination, UINT index,
                         ID3D11Resource *source, UINT source_index, DXGI_FORMAT format) {
    resolves()++;
    // The call is passed on, so the resolve really happens and tests can read its pixels as well
    // as count it.
    realResolve()(context, destination, index, source, source_index, format);
}

// The targets the context has bound, released at once (the objects outlive the call).
struct Bound {
    // Slots with nothing bound stay null.
    ID3D11RenderTargetView *views[4] = {};
    ID3D11DepthStencilView *depth = nullptr;

    Bound() {
        // OMGetRenderTargets adds a reference to each view it returns; without the releases below,
        // every query would keep views alive after their textures are gone. The pointers kept here
        // are therefore not owned, and they show the bindings of this moment: query again after
        // anything that rebinds.
        D3D11Ext::getContext()->OMGetRenderTargets(4, views, &depth);
        for (ID3D11RenderTargetView *view : views) {
            if (view)
                view->Release();
        }
        if (depth)
            depth->Release();
    }
};

// Counts the resolves of each test by replacing one method of the device context for as long as
// the test runs.
class RenderTextures : public D3D11TextureFixture {
protected:
    // The base goes first because it provides the device whose context is hooked.
    void SetUp() override {
        D3D11TextureFixture::SetUp();
        resolves() = 0;
        hook = std::make_unique<MethodHook>(
            device->context, &ID3D11DeviceContext::ResolveSubresource,
            reinterpret_cast<const void *>(&countResolve), d3d11_shader_test::CONTEXT_METHODS);
        // Must be stored before anything resolves, or countResolve would call a null pointer.
        realResolve() = hook->original<ResolveFunc>();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the hook was made on the context of the base's
        // device, so it goes before the base tears down.
        hook.reset();
        D3D11TextureFixture::TearDown();
    }

    std::unique_ptr<MethodHook> hook;
};

enum Bind { OWN_TEXTURES, OWN_BUFFER };

// One row is a set of creation flags, with an optional attachment, and what must follow from it.
struct TargetCase {
    int flags;
    bool attach_plain; // a plain RGBA8 texture of the test's in colour slot 0
    bool own_textures; // the render texture made its colour and depth textures
    bool own_buffers;  // the target made its colour and depth buffers
    Bind bound;        // what enable binds in slot 0 and the depth slot
    int resolves;      // made by flush
    // Bytes of the render texture's own textures and buffers together; the attached plain texture
    // is not counted.
    size_t memory;
};

TEST_F(RenderTextures, FlagsChooseTheOwnTexturesAndBuffersAndWhatIsBound) {
    constexpr int S = 64;
    // RGBA16F takes 8 bytes a pixel and 24-bit depth with stencil 4, the 8 + 4 of the memory sums
    // below.
    constexpr int BOTH =
        TR::COLOR_RGBA16F | TR::DEPTH_24 | TR::DEPTH_STENCIL | TR::OWN_COLOR | TR::OWN_DEPTH;
    // The sums for 64x64: the first row has 4096 * 12 = 49152 bytes. The second has four samples
    // in both the textures and the buffers, 49152 * 4 * 2 = 393216. The third has just a
    // four-sample colour buffer, 4096 * 4 * 4 = 65536. The second row resolves nothing although it
    // is multisampled, because its own textures have four samples too and are bound directly.
    const TargetCase cases[] = {
        {BOTH, false, true, false, OWN_TEXTURES, 0, S * S * (8 + 4)},
        {BOTH | TR::MULTISAMPLE_4, false, true, true, OWN_TEXTURES, 0, S * S * (8 + 4) * 4 * 2},
        {TR::COLOR_RGBA8 | TR::MULTISAMPLE_4, true, false, true, OWN_BUFFER, 1, S * S * 4 * 4},
    };
    // Declared outside the loop so that it outlives each render texture it is attached to, and
    // still goes before TearDown counts the textures left.
    D3D11Texture plain(S, S, T::FORMAT_RGBA8, D3D11Texture::USAGE_RENDER);
    for (const TargetCase &row : cases) {
        SCOPED_TRACE(row.flags);
        // The counter carries over from row to row unless it is cleared.
        resolves() = 0;
        D3D11TextureRender render;
        ASSERT_EQ(render.create2D(S, S, row.flags), 1);
        EXPECT_EQ(render.isCompleted(), 1);
        D3D11RenderTarget *target = render.getTarget();
        D3D11Texture *color = render.getOwnColorTexture(), *depth = render.getOwnDepthTexture();
        EXPECT_EQ(color != nullptr && depth != nullptr, row.own_textures);
        if (row.own_textures) {
            ASSERT_NE(color->getRenderTargetView(), nullptr);
            ASSERT_NE(depth->getDepthStencilView(), nullptr);
            // Direct3D 11 needs the same sample count in all views bound together, so both own
            // textures must follow the target's.
            EXPECT_EQ(color->getMultisample(), target->getSamples());
            EXPECT_EQ(depth->getMultisample(), target->getSamples());
        }
        EXPECT_EQ(target->getColorBuffer() != nullptr, row.own_buffers);
        // In these rows a depth format is asked for exactly where own textures are, so the third
        // row has a colour buffer and no depth buffer.
        EXPECT_EQ(target->getDepthBuffer() != nullptr, row.own_buffers && row.own_textures);
        if (row.attach_plain)
            render.setColorTexture(0, &plain);
        render.enable();
        EXPECT_EQ(render.isEnabled(), 1);
        // Taken after enable, which does the binding.
        Bound bound;
        if (row.bound == OWN_TEXTURES) {
            EXPECT_EQ(bound.views[0], color->getRenderTargetView());
            EXPECT_EQ(bound.depth, depth->getDepthStencilView());
        } else {
            // The plain texture has one sample, so drawing goes to the target's multisampled
            // buffer and reaches the texture by the resolve.
            EXPECT_EQ(bound.views[0], target->getTargetView());
        }
        const float red[4] = {1, 0, 0, 1};
        // Clearing through the bound view, not through a known texture, makes the pixel check
        // below prove the whole path from binding to resolve.
        device->context->ClearRenderTargetView(bound.views[0], red);
        render.disable();
        // The count and the read-back below both depend on this call having made the resolve.
        render.flush();
        EXPECT_EQ(resolves(), row.resolves);
        EXPECT_EQ(render.getMemoryUsage(), row.memory);
        if (row.attach_plain) {
            Image read;
            ASSERT_EQ(plain.getImage(read), 1);
            // The centre pixel, (32, 32), holds the red that was cleared into the buffer and never
            // written to this texture directly.
            Image::Pixel pixel = read.get2D(S / 2, S / 2);
            EXPECT_EQ(pixel.i[0], 255);
            EXPECT_EQ(pixel.i[1], 0);
        }
    }
}

TEST_F(RenderTextures, TheLayerOfAnEnabledCubeChoosesTheFaceOrAllOfThem) {
    D3D11TextureRender render;
    ASSERT_EQ(render.createCube(8, 8, TR::COLOR_RGBA8 | TR::OWN_COLOR), 1);
    D3D11Texture *cube = render.getOwnColorTexture();
    ASSERT_NE(cube, nullptr);
    render.enable();
    // The layer is changed while the target is enabled, so it has to rebind at once; the clear
    // below uses whatever view that left bound.
    render.setLayer(2);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    device->context->ClearRenderTargetView(Bound().views[0], red);
    for (int face = 0; face < 6; face++) {
        // A packed row is 8 pixels of 4 bytes, 32, and the eight rows make 256. With one mip
        // level, the subresource index is the face.
        std::vector<unsigned char> pixels = readSubresource(cube->getTexture(), face, 8, 8, 32);
        ASSERT_EQ(pixels.size(), 256u);
        // A view of all faces would turn the other five red as well, so their zeros matter as much
        // as the 255.
        EXPECT_EQ(pixels[0], face == 2 ? 255 : 0) << face;
    }
    // Layer -1 selects the whole cube: the bound view is then the texture's general one, and a
    // single clear reaches all six faces.
    render.setLayer(-1);
    EXPECT_EQ(render.getLayer(), -1);
    EXPECT_EQ(Bound().views[0], cube->getRenderTargetView());
    device->context->ClearRenderTargetView(Bound().views[0], green);
    // Byte 1 is green, which the earlier red clear left at 0 on face 2 too.
    for (int face = 0; face < 6; face++)
        EXPECT_EQ(readSubresource(cube->getTexture(), face, 8, 8, 32)[1], 255) << face;
    render.disable();
}

TEST_F(RenderTextures, WrongAttachmentsAndRefusedBuffersSayWhy) {
    // Has to exist before the calls whose messages it is asked about.
    LogRecorder log;
    D3D11TextureRender render;
    // Depth is asked for without OWN_DEPTH, so no depth texture exists and the refusal below must
    // leave that slot null.
    ASSERT_EQ(render.create2D(8, 8, TR::COLOR_RGBA8 | TR::OWN_COLOR | TR::DEPTH_16), 1);
    D3D11Texture depth(8, 8, T::FORMAT_D24, D3D11Texture::USAGE_RENDER);
    render.setColorTexture(0, &depth);
    EXPECT_TRUE(log.hasError("D3D11RenderTarget::setColorTexture(): unknown texture format D24\n"));
    // A refused attachment leaves the slot as it was, here with the render texture's own colour.
    EXPECT_EQ(render.getColorTexture(0), render.getOwnColorTexture());
    D3D11Texture color(8, 8, T::FORMAT_RGBA8, D3D11Texture::USAGE_RENDER);
    render.setDepthTexture(&color);
    EXPECT_TRUE(
        log.hasError("D3D11RenderTarget::setDepthTexture(): unknown texture format RGBA8\n"));
    EXPECT_EQ(render.getDepthTexture(), nullptr);

    // A constructor can't return a failure, so a refused target reports it through the log and
    // through isComplete.
    D3D11RenderTarget stencil(64, 64, TR::DEPTH_16 | TR::DEPTH_STENCIL);
    EXPECT_TRUE(log.hasError("D3D11RenderTarget::D3D11RenderTarget(): can't use 8 bit stencil "
                             "with 16 bits depth\n"));
    EXPECT_EQ(stencil.isComplete(), 0);
    // This device makes only 4-sample targets.
    D3D11RenderTarget two(64, 64, TR::COLOR_RGBA8 | TR::MULTISAMPLE_2);
    EXPECT_TRUE(log.hasError(
        "D3D11RenderTarget::D3D11RenderTarget(): can't create 64x64 render target texture\n"));
    EXPECT_EQ(two.isComplete(), 0);
}

TEST_F(RenderTextures, DisablePutsBackTheTargetsViewportAndMultisampleCount) {
    ID3D11Texture2D *texture = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    createDrawTarget(device->device, 32, &texture, &view);
    ASSERT_NE(view, nullptr);
    device->context->OMSetRenderTargets(1, &view, nullptr);
    // Four different numbers, so that a swapped or missing component shows after the restore.
    D3D11Ext::setViewport(3, 4, 17, 23);
    D3D11Ext::setMultisample(0);
    {
        // The inner scope destroys the render texture before the outer view and texture are
        // released.
        D3D11TextureRender render;
        ASSERT_EQ(render.create2D(16, 8, TR::COLOR_RGBA8 | TR::MULTISAMPLE_4 | TR::DEPTH_24), 1);
        render.enable();
        int viewport[4] = {};
        D3D11Ext::getViewport(viewport);
        // The viewport takes the size of the render texture, 16x8, and not that of the 32-pixel
        // target bound before.
        EXPECT_EQ(viewport[2], 16);
        EXPECT_EQ(viewport[3], 8);
        EXPECT_EQ(D3D11Ext::getMultisample(), 4);
        EXPECT_EQ(Bound().views[0], render.getTarget()->getTargetView());
        // Without OWN_DEPTH the depth comes from the target's own buffer.
        EXPECT_EQ(Bound().depth, render.getTarget()->getDepthView());
        render.disable();
        // Colour, the empty depth slot, viewport and sample count all return to what they were
        // before enable, not to defaults.
        EXPECT_EQ(Bound().views[0], view);
        EXPECT_EQ(Bound().depth, nullptr);
        D3D11Ext::getViewport(viewport);
        EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{3, 4, 17, 23}));
        EXPECT_EQ(D3D11Ext::getMultisample(), 0);
    }
    // The context holds a reference to a bound view, so without this the releases below would not
    // free it.
    device->context->OMSetRenderTargets(0, nullptr, nullptr);
    view->Release();
    texture->Release();
}

// Draws a white triangle into the bound targets, with multisampled rasterising.
void drawTriangle(const float triangle[6]) {
    ID3D11Device *device = D3D11Ext::getDevice();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    // Each x, y pair grows into a four-float position with z 0 and w 1, hence the stride of 16
    // bytes.
    const float vertices[12] = {triangle[0], triangle[1], 0, 1, triangle[2], triangle[3], 0, 1,
                                triangle[4], triangle[5], 0, 1};
    D3D11_BUFFER_DESC desc = {
        sizeof(vertices), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA data = {vertices, 0, 0};
    ID3D11Buffer *buffer = nullptr;
    device->CreateBuffer(&desc, &data, &buffer);
    D3D11_RASTERIZER_DESC rasterizer_desc = {};
    rasterizer_desc.FillMode = D3D11_FILL_SOLID;
    // Without culling, the winding of the caller's triangle doesn't matter.
    rasterizer_desc.CullMode = D3D11_CULL_NONE;
    // The zeroed description would turn depth clipping off, unlike Direct3D's default state.
    rasterizer_desc.DepthClipEnable = TRUE;
    rasterizer_desc.MultisampleEnable = TRUE;
    ID3D11RasterizerState *rasterizer = nullptr;
    device->CreateRasterizerState(&rasterizer_desc, &rasterizer);
    ID3D11InputLayout *layout = createPositionLayout();
    D3D11Shader shader(WHITE_PROGRAM, nullptr);
    shader.bind();
    UINT stride = 16, offset = 0;
    context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    context->IASetInputLayout(layout);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->RSSetState(rasterizer);
    context->Draw(3, 0);
    // Null brings back the default rasteriser state, so this one doesn't leak into later draws.
    context->RSSetState(nullptr);
    // The creation results aren't checked, hence the null test. Objects still bound stay alive
    // through the context's own references.
    for (IUnknown *object : std::initializer_list<IUnknown *>{layout, rasterizer, buffer}) {
        if (object)
            object->Release();
    }
}

// Pixels partly covered: neither black nor white in red.
size_t edgePixels(const std::vector<unsigned char> &pixels) {
    // Looks at the first byte of each four. For a white triangle on black, a pixel with two of its
    // four samples covered averages to about 128 and counts; full and empty pixels, 255 and 0,
    // don't.
    size_t count = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        count += pixels[i] != 0 && pixels[i] != 255;
    return count;
}

// The white triangle through a 4-sample target resolved into a plain texture.
std::vector<unsigned char> resolvedTriangle(const float triangle[6]) {
    // Declared before the render texture it is attached to, so it is destroyed after it.
    D3D11Texture plain(SIZE, SIZE, T::FORMAT_RGBA8, D3D11Texture::USAGE_RENDER);
    D3D11TextureRender render;
    // An empty result stands for refusal; the caller notices it by the size.
    if (!render.create2D(SIZE, SIZE, TR::COLOR_RGBA8 | TR::MULTISAMPLE_4) || !render.isCompleted())
        return {};
    render.setColorTexture(0, &plain);
    render.enable();
    const float clear[4] = {0, 0, 0, 0};
    // Transparent black leaves every channel outside the triangle at 0, so partly covered pixels
    // can be told by red alone.
    D3D11Ext::getContext()->ClearRenderTargetView(Bound().views[0], clear);
    drawTriangle(triangle);
    render.disable();
    // Moves the samples into the plain texture; reading it before this would miss the triangle.
    render.flush();
    Image read;
    if (!plain.getImage(read))
        return {};
    return std::vector<unsigned char>(read.getPixels(), read.getPixels() + read.getSize());
}

struct TriangleCase {
    float triangle[6];
    int edge_percent; // how far the counts of partly covered pixels may be apart
};

TEST_F(RenderTextures, AResolvedFourSampleTargetEqualsOpenGLs) {
    // Wine's sample positions are not OpenGL's: they cover alike along the axes and at 45
    // degrees (as a pattern mirrored in y would), while other edges differ in their partly
    // covered pixels (465 against 455 for the second triangle).
    const TriangleCase cases[] = {
        {{-0.8f, -0.8f, -0.8f, 0.8f, 0.8f, -0.8f}, 1},
        {{-0.8f, -0.9f, 0.1f, 0.85f, 0.9f, -0.3f}, 3},
    };
    for (const TriangleCase &row : cases) {
        resolves() = 0;
        std::vector<unsigned char> resolved = resolvedTriangle(row.triangle);
        // One colour attachment costs one resolve.
        EXPECT_EQ(resolves(), 1);
        std::vector<unsigned char> reference = drawOpenGLResolvedTriangle(SIZE, row.triangle);
        ASSERT_EQ(reference.size(), size_t(SIZE) * SIZE * 4);
        ASSERT_EQ(resolved.size(), reference.size());
        long edges = long(edgePixels(reference));
        // Keeps the comparison from passing emptily: a blank reference has no edges, and with over
        // 100 of them even 1 percent allows a difference of at least 1.
        EXPECT_GT(edges, 100);
        // Whole-number arithmetic rounds the allowance down: for the second triangle, 3 percent of
        // 455 is 13, and 465 against 455 is 10 apart.
        EXPECT_LE(std::abs(long(edgePixels(resolved)) - edges), edges * row.edge_percent / 100);
        size_t apart = 0;
        for (size_t i = 0; i < resolved.size(); i += 4) {
            // A pixel partly covered in either picture is left to the count above. The rest must
            // agree within 1 in all four channels, so a pixel white in one picture and black in
            // the other still fails.
            bool edge = (resolved[i] != 0 && resolved[i] != 255) ||
                        (reference[i] != 0 && reference[i] != 255);
            for (size_t c = 0; c < 4 && !edge; c++)
                apart += std::abs(resolved[i + c] - reference[i + c]) > 1;
        }
        EXPECT_EQ(apart, 0u);
    }
}

// The own texture cleared to a colour through the bound view, read back.
Image clearedPicture(D3D11TextureRender &render, const float colour[4]) {
    // After destroy this is the call that makes the textures again, so the own colour texture is
    // fetched afterwards, not before. If the read-back fails, the picture stays unloaded and
    // samePixels answers false.
    render.enable();
    D3D11Ext::getContext()->ClearRenderTargetView(Bound().views[0], colour);
    render.disable();
    Image picture;
    render.getOwnColorTexture()->getImage(picture);
    return picture;
}

TEST_F(RenderTextures, ADestroyedRenderTextureIsMadeAgainAtItsNextEnable) {
    D3D11TextureRender render;
    const int flags = TR::COLOR_RGBA8 | TR::OWN_COLOR | TR::DEPTH_24 | TR::OWN_DEPTH;
    ASSERT_EQ(render.create2D(16, 8, flags), 1);
    // Four different values make a swapped channel visible. The second picture is compared with
    // the first and not with fixed bytes, so rounding such as 0.5 * 255 = 127.5 doesn't matter.
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
    Image before = clearedPicture(render, colour);
    ASSERT_TRUE(before.isLoaded());
    size_t memory = render.getMemoryUsage();

    render.destroy();
    EXPECT_EQ(render.getOwnColorTexture(), nullptr);
    EXPECT_EQ(render.getMemoryUsage(), 0u);
    // Destroying frees the textures but keeps the flags, from which the next enable rebuilds the
    // same thing.
    EXPECT_EQ(render.getFlags(), flags);
    EXPECT_TRUE(samePixels(clearedPicture(render, colour), before));
    // Equal memory shows that nothing was left out or made twice, and the depth texture, which the
    // picture can't show, is checked below.
    EXPECT_EQ(render.getMemoryUsage(), memory);
    EXPECT_NE(render.getDepthTexture(), nullptr);
}

} // namespace d3d11_texture_test

/*
 * Redirects the device's drawing into textures or into surfaces created here, and puts the earlier
 * bindings back afterwards. The constructor creates the surfaces that the flags ask for, and the
 * attachment setters record textures, binding them at once only while the target is enabled and
 * not multisampled. enable saves the device's targets, depth surface, viewport and sample count
 * before it binds its own; disable undoes this from the saved values. For a multisampled target,
 * flush then copies the own surfaces into the attached textures.
 */
#include "render/d3d9/D3D9RenderTarget.h"

#include "corelib/Log.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Release.h"
#include "render/d3d9/D3D9Texture.h"

namespace {

// The colour surfaces by flag bit, lowest first, with their bytes per pixel.
const struct {
    D3DFORMAT format;
    // Used for the memory figure alone; the format without storage counts as 0.
    int bytes;
} COLOR_SURFACES[] = {
    {D3DFMT_R5G6B5, 2},
    {D3DFMT_A8R8G8B8, 4},
    {D3DFMT_A2B10G10R10, 4},
    {D3DFMT_A16B16G16R16, 8},
    {D3DFMT_A16B16G16R16F, 8},
    {D3DFMT_A32B32G32R32F, 16},
    // The vendor's colour buffer without storage.
    {D3DFORMAT(MAKEFOURCC('N', 'U', 'L', 'L')), 0},
};

// The surface of a texture that a target draws into: level 0 of a 2D texture or of the face of
// a cube; null after the texture's error, or with allowed_cube unset for a cube.
IDirect3DSurface9 *drawnSurface(Texture *texture, int face, bool allowed_cube,
                                const char *function) {
    // The cast is null for a texture of another back end, which then ends in the error below. A
    // surface returned from here carries a reference that the caller has to release once it is
    // done.
    auto *d3d9 = dynamic_cast<D3D9Texture *>(texture);
    if (d3d9 && texture->getType() == Texture::TEXTURE_2D)
        return d3d9->getSurface2D();
    if (d3d9 && allowed_cube && texture->getType() == Texture::TEXTURE_CUBE)
        return d3d9->getSurfaceCube(face);
    Log::error("D3D9RenderTarget::%s(): unknown texture type %s\n", function,
               texture->getTypeName());
    return nullptr;
}

void setTarget(int index, IDirect3DSurface9 *surface, const char *failure) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr || D3D9Ext::error(device->SetRenderTarget(DWORD(index), surface)))
        Log::error("D3D9RenderTarget::setColorTexture(): can't set color %s\n", failure);
}

void setDepth(IDirect3DSurface9 *surface, const char *failure) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr || D3D9Ext::error(device->SetDepthStencilSurface(surface)))
        Log::error("D3D9RenderTarget::setDepthTexture(): can't set depth %s\n", failure);
}

} // namespace

int D3D9RenderTarget::getTargetCount() {
    const D3DCAPS9 *caps = D3D9Ext::getCaps();
    // Without capabilities the count is 1, the one target that every device has.
    int count = caps ? int(caps->NumSimultaneousRTs) : 1;
    return count < NUM_COLOR_TEXTURES ? count : NUM_COLOR_TEXTURES;
}

D3D9RenderTarget::D3D9RenderTarget(int width, int height, int flags)
    : width(width), height(height), flags(flags),
      samples(Texture::getSampleCount(flags, MULTISAMPLE_2)) {
    // samples is already set by the initializer list here; both surfaces need it, because Direct3D
    // requires the depth surface to match the colour target's multisampling.
    create_color();
    create_depth();
}

D3D9RenderTarget::~D3D9RenderTarget() {
    // Saved references are held only between enable and disable, so after a disable there is
    // nothing left to release here.
    release_saved();
    release();
}

void D3D9RenderTarget::create_color() {
    for (int bit = 0; bit < int(sizeof(COLOR_SURFACES) / sizeof(COLOR_SURFACES[0])); bit++) {
        // The table's position is the flag's bit number, so its order must follow the enum. The
        // lowest set bit wins: flags 0x42 create A8R8G8B8 from bit 1 and ignore COLOR_NULL at bit
        // 6. With no colour bit there is no surface, and that is not a failure.
        if ((flags & (1 << bit)) == 0)
            continue;
        IDirect3DDevice9 *device = D3D9Ext::getDevice();
        if (device == nullptr ||
            D3D9Ext::error(device->CreateRenderTarget(
                UINT(width), UINT(height), COLOR_SURFACES[bit].format, D3DMULTISAMPLE_TYPE(samples),
                0, FALSE, &color_surface, nullptr))) {
            Log::error("D3D9RenderTarget::D3D9RenderTarget(): can't create %dx%d render target "
                       "surface\n",
                       width, height);
            // Nothing sets this back to 1, so a later success with the depth surface does not hide
            // the failure.
            complete = 0;
            return;
        }
        // Widened to size_t before multiplying, so that large sizes do not overflow an int. 1024
        // by 512 in A8R8G8B8 adds 2097152 bytes.
        memory += size_t(width) * size_t(height) * size_t(COLOR_SURFACES[bit].bytes);
        return;
    }
}

void D3D9RenderTarget::create_depth() {
    // The stencil bit alone creates nothing; it counts only together with a depth bit.
    if ((flags & (DEPTH_D16 | DEPTH_D24S8)) == 0)
        return;
    // D16 takes precedence when both depth bits are set.
    bool d16 = flags & DEPTH_D16;
    if (d16 && (flags & STENCIL)) {
        Log::error("D3D9RenderTarget::D3D9RenderTarget(): can't use 8 bit stencil with 16 bits "
                   "depth\n");
        complete = 0;
        return;
    }
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr ||
        D3D9Ext::error(device->CreateDepthStencilSurface(
            UINT(width), UINT(height), d16 ? D3DFMT_D16 : D3DFMT_D24S8,
            D3DMULTISAMPLE_TYPE(samples), 0, FALSE, &depth_surface, nullptr))) {
        Log::error("D3D9RenderTarget::D3D9RenderTarget(): can't create %dx%d depth stencil "
                   "surface\n",
                   width, height);
        complete = 0;
        return;
    }
    memory += size_t(width) * size_t(height) * (d16 ? 2u : 4u);
}

void D3D9RenderTarget::release() {
    releaseObject(color_surface);
    releaseObject(depth_surface);
    for (Texture *&texture : color_textures)
        texture = nullptr;
    depth_texture = nullptr;
    layer = 0;
}

void D3D9RenderTarget::release_saved() {
    for (IDirect3DSurface9 *&surface : saved_targets)
        releaseObject(surface);
    releaseObject(saved_depth);
}

/* Attachments.
 */

void D3D9RenderTarget::setColorTexture(int index, Texture *texture) {
    if (index < 0 || index >= NUM_COLOR_TEXTURES)
        return;
    // Null passes this check and detaches the slot.
    if (texture && !texture->isColorFormat()) {
        Log::error("D3D9FrameBuffer::setColorTexture(): unknown texture format %s\n",
                   texture->getFormatName());
        return;
    }
    color_textures[index] = texture;
    // A disabled target only records the texture, and enable binds it later. A multisampled one
    // never binds it, but flush reads slot 0. A slot beyond the device's count is kept without
    // being bound.
    if (enabled && samples == 0 && index < getTargetCount())
        bind_color(index);
}

Texture *D3D9RenderTarget::getColorTexture(int index) const {
    return index >= 0 && index < NUM_COLOR_TEXTURES ? color_textures[index] : nullptr;
}

void D3D9RenderTarget::setDepthTexture(Texture *texture) {
    if (texture && !texture->isDepthFormat()) {
        Log::error("D3D9FrameBuffer::setDepthTexture(): unknown texture format %s\n",
                   texture->getFormatName());
        return;
    }
    depth_texture = texture;
    // Same rule as for colour: recorded now, bound at once only if drawing already goes to the
    // textures.
    if (enabled && samples == 0)
        bind_depth();
}

// Without a texture index 0 takes the own colour surface (when there is one), the others none.
void D3D9RenderTarget::bind_color(int index) const {
    Texture *texture = color_textures[index];
    if (texture == nullptr) {
        // Direct3D 9 refuses a null target 0, so with neither a texture nor an own surface that
        // target stays as it was. Higher targets may be null, which unbinds them.
        if (index > 0 || color_surface)
            setTarget(index, index == 0 ? color_surface : nullptr, "target");
        return;
    }
    IDirect3DSurface9 *surface = drawnSurface(texture, layer, true, "setColorTexture");
    setTarget(index, surface, "texture");
    // The device holds its own reference to a bound surface, so the one obtained above can go.
    releaseObject(surface);
}

void D3D9RenderTarget::bind_depth() const {
    if (depth_texture == nullptr) {
        // Without an own depth surface this binds null, and drawing goes on without depth.
        setDepth(depth_surface, "target");
        return;
    }
    // Depth comes from 2D textures only, so the layer plays no part and a cube ends in the logged
    // error.
    IDirect3DSurface9 *surface = drawnSurface(depth_texture, 0, false, "setDepthTexture");
    setDepth(surface, "texture");
    releaseObject(surface);
}

// A multisampled target draws into its own surfaces alone.
void D3D9RenderTarget::bind_own() const {
    // The higher targets are unbound too, so that surfaces bound earlier stop receiving output.
    for (int index = 0; index < getTargetCount(); index++)
        setTarget(index, index == 0 ? color_surface : nullptr, "target");
    setDepth(depth_surface, "target");
}

void D3D9RenderTarget::setLayer(int new_layer) {
    // Kept even while disabled; the next enable or flush picks the cube face from it.
    layer = new_layer;
    if (!enabled || samples)
        return;
    for (int index = 0; index < getTargetCount(); index++) {
        // Only a cube's surface depends on the layer, so 2D textures stay bound as they are.
        if (color_textures[index] && color_textures[index]->getType() == Texture::TEXTURE_CUBE)
            bind_color(index);
    }
}

/* Enabling.
 */

void D3D9RenderTarget::enable() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    // A second enable must not run on: it would save this target's own surfaces over the ones to
    // be restored.
    if (enabled || device == nullptr)
        return;
    enabled = 1;
    const int *viewport = D3D9Ext::getViewport();
    for (int i = 0; i < 4; i++)
        saved_viewport[i] = viewport[i];
    saved_multisample = D3D9Ext::getMultisample();
    // Remembered so that disable restores exactly the slots that were saved.
    saved_count = getTargetCount();
    for (int index = 0; index < saved_count; index++) {
        // The call fails for a target with nothing bound. Null is kept then, and disable passes it
        // back to leave the slot empty again.
        if (FAILED(device->GetRenderTarget(DWORD(index), &saved_targets[index])))
            saved_targets[index] = nullptr;
    }
    if (FAILED(device->GetDepthStencilSurface(&saved_depth)))
        saved_depth = nullptr;
    if (samples) {
        bind_own();
    } else {
        for (int index = 0; index < saved_count; index++)
            bind_color(index);
        bind_depth();
    }
    const Texture *sized = color_textures[0];
    // Must follow the binding, because setting target 0 makes Direct3D reset the viewport to that
    // surface's full size. Colour texture 0 decides the size if present: a target made as 512 by
    // 512 with a 256 by 256 texture draws into 256 by 256.
    D3D9Ext::setViewport(0, 0, sized ? sized->getWidth() : width,
                         sized ? sized->getHeight() : height);
    D3D9Ext::setMultisample(samples);
}

void D3D9RenderTarget::disable() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (!enabled)
        return;
    enabled = 0;
    // If the device is gone there is nothing to bind, but the references are still released and
    // the viewport and sample count still restored below.
    for (int index = 0; device && index < saved_count; index++)
        device->SetRenderTarget(DWORD(index), saved_targets[index]);
    if (device)
        device->SetDepthStencilSurface(saved_depth);
    // Only after rebinding, since until then these may be the last references to the surfaces.
    release_saved();
    // As in enable, the viewport comes after target 0, whose binding resets it.
    D3D9Ext::setViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2],
                         saved_viewport[3]);
    D3D9Ext::setMultisample(saved_multisample);
}

/* Resolving a multisampled target.
 */

void D3D9RenderTarget::flush() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    // Whether the target is enabled does not matter here; a target without multisampling has drawn
    // straight into its textures.
    if (samples == 0 || device == nullptr)
        return;
    const struct {
        IDirect3DSurface9 *own;
        Texture *texture;
        bool cube;
        const char *what;
    } resolves[] = {
        {color_surface, color_textures[0], true, "color"},
        {depth_surface, depth_texture, false, "depth"},
    };
    for (const auto &resolve : resolves) {
        // A pair is copied only when both sides exist, so a target with colour alone skips depth
        // without an error.
        if (resolve.own == nullptr || resolve.texture == nullptr)
            continue;
        IDirect3DSurface9 *surface = drawnSurface(resolve.texture, layer, resolve.cube, "flush");
        // Null rectangles mean the whole of both surfaces, and copying from a multisampled surface
        // to a plain one is what averages the samples. A failure is logged and the loop goes on to
        // the next pair.
        if (surface == nullptr || D3D9Ext::error(device->StretchRect(resolve.own, nullptr, surface,
                                                                     nullptr, D3DTEXF_NONE)))
            Log::error("D3D9RenderTarget::flush(): can't stretch %s %s texture\n",
                       resolve.texture->getTypeName(), resolve.what);
        releaseObject(surface);
    }
}

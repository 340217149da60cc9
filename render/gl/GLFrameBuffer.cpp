/*
 * Renders into textures or renderbuffers through one frame buffer object, with a second one as the
 * target of multisample resolves. Setters record textures; enable saves the current binding,
 * viewport and multisample switch, attaches everything through attach_all and checks the result,
 * and disable puts the saved state back. For a multisampled buffer, flush belongs between the two,
 * since it leaves frame_buffer bound. The saved state is one set per object, so passes on
 * different objects must nest, and enabling the same object twice would overwrite what disable
 * needs.
 */
#include "render/gl/GLFrameBuffer.h"

#include "corelib/Log.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"
#include "render/resources/TextureRender.h"

#include <initializer_list>

namespace {

// A sized internal format with its bytes per pixel; the bytes serve only the memory count. The
// tables are indexed by bit position, so their order must follow the flag bits.
struct RenderbufferFormat {
    GLenum format;
    int bytes;
};

// By colour bit, lowest first.
const RenderbufferFormat RENDERBUFFER_COLOR_FORMATS[] = {
    {GL_RGB5, 2},    {GL_RGBA8, 4},   {GL_RGB10_A2, 4},        {GL_RGBA16, 8},
    {GL_RGBA16F, 8}, {GL_RGBA32F, 16}, {GL_R11F_G11F_B10F, 4},
};
// By depth bit, lowest first.
const RenderbufferFormat RENDERBUFFER_DEPTH_FORMATS[] = {
    {GL_DEPTH_COMPONENT16, 2},
    {GL_DEPTH_COMPONENT24, 4},
    {GL_DEPTH_COMPONENT32F, 4},
};
const RenderbufferFormat STENCIL_FORMAT = {GL_STENCIL_INDEX8, 1};

// Masks of texture types an attachment takes.
constexpr int TYPE_2D = 1 << Texture::TEXTURE_2D;
constexpr int TYPE_3D = 1 << Texture::TEXTURE_3D;
constexpr int TYPE_CUBE = 1 << Texture::TEXTURE_CUBE;
constexpr int TYPE_2D_ARRAY = 1 << Texture::TEXTURE_2D_ARRAY;
constexpr int ANY_TYPE = TYPE_2D | TYPE_3D | TYPE_CUBE | TYPE_2D_ARRAY;

// The position of the lowest bit set among the bits, -1 for none.
int lowestBit(int bits) {
    return bits ? __builtin_ctz(static_cast<unsigned int>(bits)) : -1;
}

// These formats carry stencil beside depth, so attach_depth puts the same texture on the stencil
// attachment too.
bool isCombinedDepth(const GLTexture *texture) {
    return texture->getFormat() == Texture::FORMAT_D24S8 ||
           texture->getFormat() == Texture::FORMAT_D32FS8;
}

// The statuses check_status reports by name; any other is logged as a hexadecimal number.
const struct {
    GLenum status;
    const char *message;
} STATUS_MESSAGES[] = {
    {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, "GLFrameBuffer::enable(): incomplete attachment\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT,
     "GLFrameBuffer::enable(): incomplete missing attachment\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER, "GLFrameBuffer::enable(): incomplete draw buffer\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER, "GLFrameBuffer::enable(): incomplete read buffer\n"},
    {GL_FRAMEBUFFER_UNSUPPORTED, "GLFrameBuffer::enable(): unsupported\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, "GLFrameBuffer::enable(): incomplete multisample\n"},
    {GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS,
     "GLFrameBuffer::enable(): incomplete layer targets\n"},
};

} // namespace

// Makes the renderbuffers while the new frame buffer is bound, because make_renderbuffer attaches
// to whatever is bound, then binds the previous one again. The resolve frame buffer exists only
// with samples, and its attachments wait for flush.
GLFrameBuffer::GLFrameBuffer(int width, int height, int flags)
    : width(width), height(height), flags(flags),
      samples(Texture::getSampleCount(flags, TextureRender::MULTISAMPLE_2)) {
    saved_binding = bound_frame_buffer();
    if (samples > 0)
        gl.glGenFramebuffers(1, &resolve_frame_buffer);
    gl.glGenFramebuffers(1, &frame_buffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffer);
    int color = lowestBit(flags & COLOR_BITS);
    if (color >= 0)
        color_renderbuffer = make_renderbuffer(RENDERBUFFER_COLOR_FORMATS[color].format,
                                               RENDERBUFFER_COLOR_FORMATS[color].bytes, GL_COLOR_ATTACHMENT0);
    // The division moves the depth bits down to bit 0 so that they index the table. With the two
    // higher depth bits set the quotient is 6, lowestBit gives 1 and GL_DEPTH_COMPONENT24 is
    // chosen.
    int depth = lowestBit((flags & DEPTH_BITS) / TextureRender::DEPTH_16);
    if (depth >= 0)
        depth_renderbuffer = make_renderbuffer(RENDERBUFFER_DEPTH_FORMATS[depth].format,
                                               RENDERBUFFER_DEPTH_FORMATS[depth].bytes, GL_DEPTH_ATTACHMENT);
    if (flags & TextureRender::DEPTH_STENCIL)
        stencil_renderbuffer = make_renderbuffer(STENCIL_FORMAT.format, STENCIL_FORMAT.bytes,
                                                 GL_STENCIL_ATTACHMENT);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, saved_binding);
}

// Names that are 0, either never made or dropped by forget, are skipped. The attached textures are
// left alone.
GLFrameBuffer::~GLFrameBuffer() {
    for (GLuint *name : {&frame_buffer, &resolve_frame_buffer}) {
        if (*name && gl.glIsFramebuffer(*name))
            gl.glDeleteFramebuffers(1, name);
    }
    for (GLuint *name : {&color_renderbuffer, &depth_renderbuffer, &stencil_renderbuffer}) {
        if (*name && gl.glIsRenderbuffer(*name))
            gl.glDeleteRenderbuffers(1, name);
    }
}

void GLFrameBuffer::forget() {
    layer = 0;
    enabled = 0;
    attachments = 0;
    for (GLTexture *&texture : color_textures)
        texture = nullptr;
    depth_texture = nullptr;
    frame_buffer = resolve_frame_buffer = 0;
    color_renderbuffer = depth_renderbuffer = stencil_renderbuffer = 0;
    saved_binding = 0;
}

// Needs the target frame buffer bound. All renderbuffers of the object share its size and sample
// count, and the new one stays bound to GL_RENDERBUFFER.
GLuint GLFrameBuffer::make_renderbuffer(GLenum format, int bytes, GLenum attachment) {
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples > 0)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    // The cast comes first so that the product is computed in size_t rather than int. A 1024 x
    // 1024 buffer at 4 bytes adds 4194304.
    memory += static_cast<size_t>(width) * height * bytes;
    return renderbuffer;
}

// GL_FRAMEBUFFER_BINDING is the draw binding; a later bind to GL_FRAMEBUFFER sets both draw and
// read to it.
GLuint GLFrameBuffer::bound_frame_buffer() const {
    GLint binding = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return static_cast<GLuint>(binding);
}

// Null empties the slot, and a refused call leaves the earlier texture in place. The texture is
// kept as a bare pointer, so it must outlive its use here or be replaced first.
void GLFrameBuffer::setColorTexture(int index, GLTexture *texture) {
    if (index < 0 || index >= NUM_COLOR_TEXTURES) {
        Log::error("GLFrameBuffer::setColorTexture(): bad texture index %d\n", index);
        return;
    }
    if (texture && !texture->isColorFormat()) {
        Log::error("GLFrameBuffer::setColorTexture(): unknown texture format %s\n",
                   texture->getFormatName());
        return;
    }
    color_textures[index] = texture;
    if (enabled)
        attach_color(index);
}

GLTexture *GLFrameBuffer::getColorTexture(int index) const {
    return index >= 0 && index < NUM_COLOR_TEXTURES ? color_textures[index] : nullptr;
}

void GLFrameBuffer::setDepthTexture(GLTexture *texture) {
    if (texture && !texture->isDepthFormat()) {
        Log::error("GLFrameBuffer::setDepthTexture(): unknown texture format %s\n",
                   texture->getFormatName());
        return;
    }
    depth_texture = texture;
    if (enabled)
        attach_depth();
}

// A 2D texture has no layers, so only the other types are attached again. Depth leaves out 3D as
// well, which attach_depth does not accept.
void GLFrameBuffer::setLayer(int new_layer) {
    layer = new_layer;
    if (!enabled)
        return;
    for (int i = 0; i < NUM_COLOR_TEXTURES; i++) {
        if (color_textures[i] && (1 << color_textures[i]->getType()) & ~TYPE_2D)
            attach_color(i);
    }
    if (depth_texture && (1 << depth_texture->getType()) & (TYPE_CUBE | TYPE_2D_ARRAY))
        attach_depth();
}

// Works on the frame buffer bound to GL_FRAMEBUFFER, which lets attach_color and attach_depth use
// it for the main one and resolve_into for the other. Mip level 0 is always the one attached.
int GLFrameBuffer::attach_texture(GLenum attachment, const GLTexture *texture, int types) const {
    int type = texture->getType();
    if (!((1 << type) & types))
        return 0;
    GLuint name = texture->getTextureID();
    if (type == Texture::TEXTURE_2D)
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, texture->getTarget(), name, 0);
    else if (layer < 0)
        gl.glFramebufferTexture(GL_FRAMEBUFFER, attachment, name, 0);
    else if (type == Texture::TEXTURE_3D)
        gl.glFramebufferTexture3D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_3D, name, 0, layer);
    else if (type == Texture::TEXTURE_CUBE)
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer,
                                  name, 0);
    else
        gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, name, 0, layer);
    return 1;
}

void GLFrameBuffer::attach_color(int index) {
    GLTexture *texture = color_textures[index];
    // A multisampled frame buffer keeps its renderbuffer for a plain texture, which flush
    // resolves into.
    if (texture == nullptr || (samples > 0 && !texture->isMultisampled())) {
        attach_color_renderbuffer(index);
        return;
    }
    // OpenGL has multisampled textures only as 2D and 2D array, so the other types are refused
    // when there are samples.
    int types = samples > 0 ? TYPE_2D | TYPE_2D_ARRAY : ANY_TYPE;
    if (samples == 0)
        texture->updateMipmaps();
    if (!attach_texture(GL_COLOR_ATTACHMENT0 + index, texture, types))
        Log::error("GLFrameBuffer::setColorTexture(): unknown texture type %s\n",
                   texture->getTypeName());
}

void GLFrameBuffer::attach_color_renderbuffer(int index) {
    // Only slot 0 has a renderbuffer. For the other slots the name 0 detaches whatever was there.
    GLuint renderbuffer = index == 0 ? color_renderbuffer : 0;
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_RENDERBUFFER,
                                 renderbuffer);
}

// Sets the depth and stencil attachments together, so that a stencil left from an earlier combined
// texture is replaced. With a depth-only texture the stencil renderbuffer is used, or nothing if
// its name is 0.
void GLFrameBuffer::attach_depth() {
    GLTexture *texture = depth_texture;
    if (texture == nullptr || (samples > 0 && !texture->isMultisampled())) {
        attach_depth_renderbuffers();
        return;
    }
    int types = samples > 0 ? TYPE_2D | TYPE_2D_ARRAY : TYPE_2D | TYPE_CUBE | TYPE_2D_ARRAY;
    if (!attach_texture(GL_DEPTH_ATTACHMENT, texture, types)) {
        Log::error("GLFrameBuffer::setDepthTexture(): unknown texture type %s\n",
                   texture->getTypeName());
        return;
    }
    if (isCombinedDepth(texture))
        attach_texture(GL_STENCIL_ATTACHMENT, texture, types);
    else
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     stencil_renderbuffer);
}

void GLFrameBuffer::attach_depth_renderbuffers() {
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                 depth_renderbuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                 stencil_renderbuffer);
}

// attachments ends as the highest used slot plus one, and filled as the number of used slots.
// Textures in slots 0, 1 and 2 give 3 for both, and drawing goes to colour attachments 0 to 2.
void GLFrameBuffer::attach_all() {
    attachments = color_textures[0] || color_renderbuffer ? 1 : 0;
    int filled = attachments;
    for (int i = 1; i < NUM_COLOR_TEXTURES; i++) {
        if (color_textures[i]) {
            attachments = i + 1;
            filled++;
        }
    }
    for (int i = 0; i < attachments; i++)
        attach_color(i);
    attach_depth();
    // Without colour, as in a depth-only pass, both buffers must be GL_NONE, or some drivers
    // report the frame buffer as incomplete.
    GLenum buffer = attachments ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    gl.glDrawBuffer(buffer);
    gl.glReadBuffer(buffer);
    if (attachments > 1) {
        GLenum buffers[NUM_COLOR_TEXTURES];
        for (int k = 0; k < filled; k++)
            buffers[k] = GL_COLOR_ATTACHMENT0 + k;
        gl.glDrawBuffers(filled, buffers);
    }
}

// Only logs; enable carries on whatever the status.
void GLFrameBuffer::check_status() const {
    GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return;
    for (const auto &known : STATUS_MESSAGES) {
        if (known.status == status) {
            Log::error("%s", known.message);
            return;
        }
    }
    Log::error("GLFrameBuffer::enable(): failed 0x%04X\n", status);
}

void GLFrameBuffer::enable() {
    enabled = 1;
    const int *viewport = GLExt::getViewport();
    // The values are copied because setViewport below changes the viewport that disable has to
    // bring back.
    for (int i = 0; i < 4; i++)
        saved_viewport[i] = viewport[i];
    saved_multisample = GLExt::getMultisample();
    saved_binding = bound_frame_buffer();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffer);
    attach_all();
    check_status();
    // A texture in colour slot 0 decides the viewport, even if its size differs from the width and
    // height given at construction.
    const GLTexture *texture = color_textures[0];
    if (texture)
        GLExt::setViewport(0, 0, texture->getWidth(), texture->getHeight());
    else
        GLExt::setViewport(0, 0, width, height);
    GLExt::setMultisample(samples > 0);
}

void GLFrameBuffer::disable() {
    // Draw buffers are state of the frame buffer object, so the return to a single one has to
    // happen before the old binding comes back.
    if (attachments > 1) {
        GLenum buffer = GL_COLOR_ATTACHMENT0;
        gl.glDrawBuffers(1, &buffer);
    }
    enabled = 0;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, saved_binding);
    GLExt::setViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2],
                       saved_viewport[3]);
    GLExt::setMultisample(saved_multisample);
}

// Prepares one attachment of the bound resolve frame buffer. The returned bit goes into the blit
// mask; 0 leaves this attachment out. error is a format string taking the type name.
int GLFrameBuffer::resolve_into(GLenum attachment, GLTexture *texture, int types, GLbitfield bit,
                                const char *error) {
    // There is nothing to copy without a texture, and a multisampled one was rendered into
    // directly. Detaching removes the texture an earlier flush may have left.
    if (texture == nullptr || texture->isMultisampled()) {
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
        return 0;
    }
    if (attachment == GL_COLOR_ATTACHMENT0)
        texture->updateMipmaps();
    if (!attach_texture(attachment, texture, types)) {
        Log::error(error, texture->getTypeName());
        return 0;
    }
    return bit;
}

void GLFrameBuffer::flush() {
    if (samples == 0)
        return;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, resolve_frame_buffer);
    GLbitfield mask = resolve_into(GL_COLOR_ATTACHMENT0, color_textures[0], ANY_TYPE,
                                   GL_COLOR_BUFFER_BIT,
                                   "GLFrameBuffer::flush(): unknown color texture type %s\n");
    mask |= resolve_into(GL_DEPTH_ATTACHMENT, depth_texture, TYPE_2D | TYPE_CUBE | TYPE_2D_ARRAY,
                         GL_DEPTH_BUFFER_BIT,
                         "GLFrameBuffer::flush(): unknown depth texture type %s\n");
    // A mask of 0 means neither slot has anything to resolve. Otherwise the read and draw bindings
    // are split, as a blit copies from one to the other.
    if (mask) {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_buffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_frame_buffer);
        // Both rectangles are equal because a multisample resolve cannot scale, and a blit that
        // includes depth accepts only GL_NEAREST.
        gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, mask, GL_NEAREST);
    }
    // Rendering may go on after a flush, so the multisampled buffer is bound again for both
    // reading and drawing.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffer);
}

// While enabled the attachments are already in place and only the status is asked. Otherwise the
// slots are attached first, which can also rebuild mipmaps, and the previous binding is kept in a
// local and put back; viewport and multisampling are not touched.
int GLFrameBuffer::isComplete() {
    if (enabled)
        return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    GLuint saved = bound_frame_buffer();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffer);
    attach_all();
    int complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, saved);
    return complete;
}

/* GLFrameBuffer: one OpenGL frame buffer object with the renderbuffers its flags ask for, the
 * textures attached in their place and, when multisampled, a second frame buffer into which
 * flush resolves.
 *
 * Flags: the render-target bits of TextureRender (COLOR_*, DEPTH_*, DEPTH_STENCIL for a separate
 * stencil renderbuffer, MULTISAMPLE_*); among the colour and among the depth bits the lowest set
 * one wins.
 *
 * Textures: four colour slots and a depth slot, none of them owned. A multisampled frame buffer
 * renders into multisampled textures directly and into its renderbuffers otherwise, and flush
 * copies those into the plain textures of colour slot 0 and the depth slot. A plain frame buffer
 * attaches its textures; those that filter through mipmaps get their mipmaps rebuilt first, so
 * the mipmaps hold what the texture held before the pass. The layer picks the slice, cube face
 * or array layer to render into; -1 renders into all of them at once.
 *
 * Rules of use:
 * - Attaching happens only while enabled: setting a texture on a disabled frame buffer records
 *   it, and enable attaches every slot once per pass.
 * - Colour textures sit in consecutive slots from 0; the draw buffers are counted, not mapped.
 * - forget drops every OpenGL name without calls (the context is gone); the destructor then
 *   deletes nothing.
 * - Main thread only, with the context current.
 */

#pragma once

#include <cstddef>

class GLTexture;

class GLFrameBuffer {
public:
    static constexpr int NUM_COLOR_TEXTURES = 4;
    // The colour and the depth bits of the flags.
    static constexpr int COLOR_BITS = 0x7f;
    static constexpr int DEPTH_BITS = 0x380;

    GLFrameBuffer(int width, int height, int flags);
    ~GLFrameBuffer();
    GLFrameBuffer(const GLFrameBuffer &) = delete;
    GLFrameBuffer &operator=(const GLFrameBuffer &) = delete;

    void forget();

    // A texture of the wrong format, or an index outside the slots, is refused with an error.
    void setColorTexture(int index, GLTexture *texture);
    GLTexture *getColorTexture(int index) const;
    void setDepthTexture(GLTexture *texture);
    GLTexture *getDepthTexture() const { return depth_texture; }

    // While enabled, the layered textures are attached again at the new layer.
    void setLayer(int layer);
    int getLayer() const { return layer; }

    // Binds the frame buffer with its attachments, the viewport over it and multisampling on
    // exactly when it has samples; an incomplete frame buffer is logged and drawn into.
    void enable();
    // Back to the frame buffer, viewport and multisample switch found by enable.
    void disable();
    // Resolves a multisampled frame buffer into the plain textures of colour slot 0 and the
    // depth slot; nothing for a plain one.
    void flush();
    int isComplete();
    int isEnabled() const { return enabled; }

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getFlags() const { return flags; }
    int getSamples() const { return samples; }
    // Bytes of the renderbuffers, counted once whatever the sample count.
    size_t getMemoryUsage() const { return memory; }

private:
    unsigned int make_renderbuffer(unsigned int format, int bytes, unsigned int attachment);
    // Attaches the slots, chooses the draw and read buffers; the number of colour attachments.
    void attach_all();
    void attach_color(int index);
    void attach_color_renderbuffer(int index);
    void attach_depth();
    void attach_depth_renderbuffers();
    // The texture at the layer (or all layers at -1) to the attachment of the bound frame
    // buffer; 0 for a type outside the mask of allowed types.
    int attach_texture(unsigned int attachment, const GLTexture *texture, int types) const;
    // Adds the texture to the resolve frame buffer's attachment, or detaches it; the blit bit.
    int resolve_into(unsigned int attachment, GLTexture *texture, int types, unsigned int bit,
                     const char *error);
    void check_status() const;
    unsigned int bound_frame_buffer() const;

    int width;
    int height;
    int flags;
    int layer = 0;
    int enabled = 0;
    int saved_viewport[4] = {};
    int saved_multisample = 0;
    int attachments = 0;
    GLTexture *color_textures[NUM_COLOR_TEXTURES] = {};
    GLTexture *depth_texture = nullptr;
    int samples = 0;
    unsigned int frame_buffer = 0;
    unsigned int resolve_frame_buffer = 0;
    unsigned int color_renderbuffer = 0;
    unsigned int depth_renderbuffer = 0;
    unsigned int stencil_renderbuffer = 0;
    unsigned int saved_binding = 0;
    size_t memory = 0;
};

/* GLTextureRender: the OpenGL form of a render target. It owns, as its flags ask, a colour
 * texture and a depth texture of its type and size, and always one GLFrameBuffer that renders
 * into them, or into the textures attached in their place.
 *
 * Creation: a colour or depth buffer without a texture of its own (or any buffer of a
 * multisampled target) is a renderbuffer of the frame buffer; packed depth and stencil always
 * comes as a 2D texture, as the frame buffer keeps no packed renderbuffer. A texture that cannot
 * be made fails the creation (its own error logged) and leaves the target cleared, so the caller
 * never draws into a target that lacks what it asked for.
 *
 * Rules of use:
 * - Colour slot 0 and the depth slot given a null texture go back to the target's own.
 * - flush (and resolve, whatever its index) copies a multisampled target into its plain
 *   textures; call it between drawing and sampling.
 * - destroy forgets every OpenGL object without calls (the context is gone).
 * - Main thread only, with the context current.
 */

#pragma once

#include "render/resources/TextureRender.h"

class GLFrameBuffer;
class GLTexture;

class GLTextureRender : public TextureRender {
public:
    GLTextureRender() = default;
    ~GLTextureRender() override;

    int create2D(int width, int height, int flags) override;
    int create3D(int width, int height, int depth, int flags) override;
    int createCube(int width, int height, int flags) override;
    int create2DArray(int width, int height, int layers, int flags) override;
    void clear() override;
    void destroy() override;

    void setColorTexture(int index, Texture *texture) override;
    Texture *getColorTexture(int index) const override;
    void setDepthTexture(Texture *texture) override;
    Texture *getDepthTexture() const override;

    void setLayer(int layer) override;
    int getLayer() const override;

    int isEnabled() const override;
    int isCompleted() override;
    void flush() override;
    void enable() override;
    void disable() override;
    void resolve(int index) override;

    size_t getMemoryUsage() const override;

    GLFrameBuffer *getFrameBuffer() const { return frame_buffer; }

private:
    int create(int new_type, int new_width, int new_height, int new_depth, int new_layers,
               int new_flags);
    int create_buffers();
    // A texture of the target's type and size; null after the texture's error.
    GLTexture *make_texture(int type, int format, int texture_flags) const;
    void release();

    GLTexture *color_texture = nullptr;
    GLTexture *depth_texture = nullptr;
    GLFrameBuffer *frame_buffer = nullptr;
};

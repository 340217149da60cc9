/* GLRenderPost: the post effects of the OpenGL back end. Every effect runs as the base draws it
 * but three:
 * - begin and end keep the frame buffer that was bound: the post chain draws from frame buffer
 *   0, and end binds the saved one again;
 * - scattering is one pass with dual-source blending (the pass's first output added, the
 *   target multiplied by its second output) when blend func extended is usable, and the base's
 *   two passes otherwise. On a multisampled window with sample shading the pass draws twice:
 *   per pixel first, marking what it drew in the stencil, then per sample where it drew nothing;
 * - the HDR bokeh draws one point per 2 x 2 pixels of the viewport (an instanced draw of an
 *   empty vertex buffer; the geometry stage makes the sprites), with the far and near blur
 *   ranges on the material. A bokeh texture name draws through a child of the bokeh material
 *   that carries it as its "iris" texture, made once and kept for the run.
 *
 * The bokeh's vertex buffer and vertex array are made on the first bokeh pass; the buffer
 * holds twice the widest viewport seen so far and never shrinks. destroyResources forgets them
 * without calling OpenGL (their context is gone), so the next pass makes them again.
 *
 * Rules of use: made by GLRender; main thread only, with the context current.
 */

#pragma once

#include "render/core/RenderPost.h"

class GLRender;

class GLRenderPost : public RenderPost {
public:
    explicit GLRenderPost(GLRender *render);
    ~GLRenderPost() override;

    void destroyResources() override;
    void begin() override;
    void end() override;
    void renderScattering(Light *light, const RenderDeferredTextures *deferred) override;
    void renderHDRBokeh(Material *material, Texture *color, Texture *depth) override;

private:
    void render_scattering_per_sample(Material *material, Texture *depth);
    void draw_bokeh_points();

    GLRender *gl_render;
    unsigned int saved_frame_buffer = 0;
    int bokeh_capacity = 0; // floats
    unsigned int bokeh_vertex_array = 0;
    unsigned int bokeh_vertex_buffer = 0;
};

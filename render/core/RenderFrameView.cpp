// The debug views of the render object, drawn at the end of renderWorld: the texture view
// (render_show_textures), the 2D frame textures taken in this frame page by page in a grid of
// cells, each with its name, size and format; and the occluder view (render_show_occluder),
// the software occlusion buffer in the first cell.

#include "render/core/Render.h"

#include "corelib/ConsoleVariable.h"
#include "gui/Font.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace {

ConsoleVariable<int> render_show_textures("render_show_textures",
                                          "show render textures\n"
                                          "0 is not to show render textures\n"
                                          "1 is to show render textures\n",
                                          1, 0, 0, 64);
ConsoleVariable<int> render_show_number("render_show_number",
                                        "number of showed textures per screen\n"
                                        "1 is a single texture per screen\n"
                                        "2 is four textures per screen\n"
                                        "4 is sixteen textures per screen\n",
                                        1, 5, 1, 8);
ConsoleVariableBool render_show_occluder("render_show_occluder",
                                         "show render occluder\n"
                                         "0 is not to show render occluder\n"
                                         "1 is to show render occluder\n",
                                         1, 0);

// The stage the view binds its texture at.
constexpr int FRAME_VIEW_STAGE = 4;

// The first of five flags that tell the fixed-function programs how many samples a texture
// holds; each selects program 1 to 5.
constexpr int FRAME_VIEW_SAMPLE_FLAG = 0x100000;

int frame_view_mode(int flags) {
    for (int k = 0; k < 5; k++) {
        if (flags & (FRAME_VIEW_SAMPLE_FLAG << k))
            return k + 1;
    }
    return 0;
}

// The grid starts at this corner, in normalized device units, and leaves this gap between
// its cells.
constexpr float FRAME_VIEW_ORIGIN = -0.975f;
constexpr float FRAME_VIEW_GAP = 0.05f;

// The size of a cell of an n x n grid over the screen.
float frame_view_step(int n) {
    return 2.0f / float(n);
}

int frame_view_number() {
    return std::clamp(*render_show_number.get(), 1, 8);
}

// The GUI's font as the views label with it; null without a GUI.
Font *frame_view_font() {
    Gui *gui = engine_globals.gui;
    Font *font = gui ? gui->getFont() : nullptr;
    if (font) {
        font->setColor(gui->getDefaultColor());
        font->setOutline(1);
        font->setHSpacing(0);
        font->setVSpacing(0);
    }
    return font;
}

// One label at a pixel of a target of width x height, in the GUI's default size.
void frame_view_print(Font *font, int width, int height, int x, int y, const char *format, ...) {
    if (font == nullptr)
        return;
    va_list args;
    va_start(args, format);
    font->begin(width, height);
    font->vrenderf(x, y, engine_globals.gui->getDefaultSize(), format, args);
    font->end();
    va_end(args);
}

} // namespace

void Render::render_views() {
    render_textures();
    if (*render_show_occluder.get())
        renderOccluder();
}

/* The buffer is copied as it is, row by row from its bottom row; the quad fills the first cell
 * of the texture view, which leaves that cell free while the occluder is shown.
 */
void Render::renderOccluder() {
    if (Ffp::get() == nullptr)
        return;
    Image image;
    image.create2D(Occluder::WIDTH, Occluder::HEIGHT, Image::IMAGE_FORMAT_R32F);
    std::memcpy(image.getPixels(), renderer->getOccluder().getBuffer(),
                sizeof(float) * Occluder::WIDTH * Occluder::HEIGHT);
    if (occluder_texture)
        occluder_texture->setImage(image);
    else
        occluder_texture = createOccluderTexture(image);
    if (occluder_texture == nullptr)
        return;
    Font *font = frame_view_font();
    float corner = frame_view_step(frame_view_number()) - FRAME_VIEW_GAP + FRAME_VIEW_ORIGIN;
    render_view_quad(occluder_texture, FRAME_VIEW_ORIGIN, FRAME_VIEW_ORIGIN, corner, corner);
    int width = state->getWidth();
    int height = state->getHeight();
    frame_view_print(font, width, height, width / 64, height / 64, "%s\n%dx%d", "Occluder",
                     Occluder::WIDTH, Occluder::HEIGHT);
}

/* Cells count the textures of every pool in the listing's order; page p (render_show_textures)
 * shows cells from (p - 1) n^2 on, one cell earlier while the occluder view takes the first.
 */
void Render::render_textures() {
    int page = *render_show_textures.get();
    if (page == 0 || Ffp::get() == nullptr)
        return;
    int n = frame_view_number();
    int first = (page - 1) * n * n - (*render_show_occluder.get() ? 1 : 0);
    Font *font = frame_view_font();
    int index = 0;
    for (const FramePoolInfo &info : FRAME_POOL_INFO) {
        if (info.overlay == nullptr)
            continue;
        const RenderFramePool<Texture> &pool = texture_pools[info.pool];
        for (int i = 0; i < pool.size(); i++) {
            Texture *texture = pool.getObject(i);
            if (pool.getFrame(i) != engine_globals.frame ||
                texture->getType() != Texture::TEXTURE_2D)
                continue;
            int cell = index++ - first;
            if (cell >= 0 && cell < n * n)
                render_texture_cell(texture, info.overlay, cell % n, cell / n, n, font);
        }
    }
}

void Render::render_texture_cell(Texture *texture, const char *label, int column, int row, int n,
                                 Font *font) {
    float step = frame_view_step(n);
    float x0 = float(column) * step + FRAME_VIEW_ORIGIN;
    float y0 = float(row) * step + FRAME_VIEW_ORIGIN;
    float x1 = x0 + step - FRAME_VIEW_GAP;
    float y1 = y0 + step - FRAME_VIEW_GAP;
    if (!texture->isFlipped())
        std::swap(y0, y1);
    render_view_quad(texture, x0, y0, x1, y1);
    int width = state->getWidth();
    int height = state->getHeight();
    frame_view_print(font, width, height, width * column / n + width / 64,
                     height * row / n + height / 64, "%s\n%dx%d %dx\n%s\n%s", label,
                     texture->getWidth(), texture->getHeight(), texture->getMultisample(),
                     texture->getFormatName(), String::memory(texture->getMemoryUsage()).get());
}

// The views draw in normalized device units with y downwards, through the back end's form of
// the projection.
void Render::render_view_quad(Texture *texture, float x0, float y0, float x1, float y1) {
    Ffp *ffp = Ffp::get();
    const mat4 projection = ortho(-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f);
    ffp->setTransform(apiProjection(projection, state->getWidth(), state->getHeight()));
    state->restore();
    state->setTexture(FRAME_VIEW_STAGE, 0, texture);
    state->flushShader();
    ffp->enable(frame_view_mode(texture->getFlags()));
    texture->render2D(x0, y0, x1, y1);
    ffp->disable();
}

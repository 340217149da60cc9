// The texture view of the render object (render_show_textures): the 2D frame textures taken
// in this frame, drawn page by page in a grid of cells, each with its name, size and format.

#include "render/core/Render.h"

#include "corelib/ConsoleVariable.h"
#include "gui/Font.h"
#include "gui/Gui.h"
#include "math/Projection.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"

#include <algorithm>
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

} // namespace

/* Cells count the textures of every pool in the listing's order; page p (render_show_textures)
 * shows cells from (p - 1) n^2 on, one cell earlier while the occluder view takes the first.
 */
void Render::render_textures() {
    int page = *render_show_textures.get();
    if (page == 0 || Ffp::get() == nullptr)
        return;
    int n = std::clamp(*render_show_number.get(), 1, 8);
    int first = (page - 1) * n * n - (*render_show_occluder.get() ? 1 : 0);
    Font *font = engine_globals.gui ? engine_globals.gui->getFont() : nullptr;
    if (font) {
        font->setColor(engine_globals.gui->getDefaultColor());
        font->setOutline(1);
        font->setHSpacing(0);
        font->setVSpacing(0);
    }
    int index = 0;
    for (const FramePoolInfo &info : FRAME_POOL_INFO) {
        if (info.overlay == nullptr)
            continue;
        const RenderFramePool<Texture> &pool = texture_pools[info.pool];
        for (int i = 0; i < pool.size(); i++) {
            Texture *texture = pool.getObject(i);
            if (pool.getFrame(i) != engine_globals.frame || texture->getType() != Texture::TEXTURE_2D)
                continue;
            int cell = index++ - first;
            if (cell >= 0 && cell < n * n)
                render_texture_cell(texture, info.overlay, cell % n, cell / n, n, font);
        }
    }
}

void Render::render_texture_cell(Texture *texture, const char *label, int column, int row, int n,
                                 Font *font) {
    float step = 2.0f / float(n);
    float x0 = float(column) * step - 0.975f;
    float y0 = float(row) * step - 0.975f;
    float x1 = x0 + step - 0.05f;
    float y1 = y0 + step - 0.05f;
    if (!texture->isFlipped())
        std::swap(y0, y1);
    Ffp *ffp = Ffp::get();
    ffp->setTransform(ortho(-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f));
    state->restore();
    state->setTexture(FRAME_VIEW_STAGE, 0, texture);
    state->flushShader();
    ffp->enable(frame_view_mode(texture->getFlags()));
    texture->render2D(x0, y0, x1, y1);
    ffp->disable();
    if (font == nullptr)
        return;
    int width = state->getWidth();
    int height = state->getHeight();
    font->begin(width, height);
    font->renderf(width * column / n + width / 64, height * row / n + height / 64,
                  engine_globals.gui->getDefaultSize(), "%s\n%dx%d %dx\n%s\n%s", label,
                  texture->getWidth(), texture->getHeight(), texture->getMultisample(),
                  texture->getFormatName(), String::memory(texture->getMemoryUsage()).get());
    font->end();
}

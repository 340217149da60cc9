#include "engine/WidgetSplash.h"

#include "flash/Flash.h"
#include "gui/Font.h"
#include "gui/Gui.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "render/core/RenderManager.h"
#include "render/resources/TextureImage.h"

#include <algorithm>
#include <cstring>

namespace {

// The row of dots at progress 100 (34); the row starts where 33 dots would start when centred.
constexpr char SPLASH_DOTS[] = "..................................";
constexpr int SPLASH_MAX_DOTS = sizeof(SPLASH_DOTS) - 1;
static_assert(SPLASH_MAX_DOTS == (100 + 3) / 3);

// The last count dots of the row.
const char *splashDots(int count) {
    return SPLASH_DOTS + SPLASH_MAX_DOTS - count;
}

// Only the exact extensions: a movie named ".SwF" shows as a picture.
bool isSplashMovie(const char *name) {
    const char *dot = strrchr(name, '.');
    return dot && (strcmp(dot, ".swf") == 0 || strcmp(dot, ".SWF") == 0);
}

} // namespace

WidgetSplash::WidgetSplash(Gui *gui) : Widget(WIDGET_UNKNOWN, gui) {}

WidgetSplash::~WidgetSplash() {
    release();
}

void WidgetSplash::setScreen(int screen, const char *name, int threshold) {
    Screen &target = screens[screen];
    target.name = name ? name : "";
    target.image.clear();
    target.threshold = std::max(threshold, 0);
    release();
}

void WidgetSplash::setScreenImage(int screen, const Image &image, int threshold) {
    Screen &target = screens[screen];
    target.name.clear();
    target.image = image;
    target.threshold = std::max(threshold, 0);
    release();
}

void WidgetSplash::release() {
    delete movie;
    movie = nullptr;
    Gui::releaseTexture(texture);
    texture = nullptr;
}

void WidgetSplash::clear() {
    if (movie)
        movie->clear_resources();
}

void WidgetSplash::load(const Screen &screen) {
    if (!screen.name.empty()) {
        if (!isSplashMovie(screen.name.get())) {
            texture = getGui()->loadTexture(screen.name.get());
            return;
        }
        movie = engine_globals.render_manager->createFlash(screen.name.get());
        if (movie)
            movie->stop();
    } else if (screen.image.isLoaded()) {
        texture = getGui()->createTexture(screen.image);
    }
}

void WidgetSplash::drawScreen(int screen, int progress, int width, int height) {
    if (movie == nullptr && texture == nullptr)
        load(screens[screen]);
    if (Ffp::get() == nullptr)
        return;
    if (movie && movie->isLoaded())
        draw_movie(progress);
    else if (texture)
        draw_picture(screens[screen].threshold, progress, width, height);
    else
        draw_loading(progress, width, height);
}

// The progress chooses the frame; the movie advances by one frame time to show it.
void WidgetSplash::draw_movie(int progress) {
    Ffp *ffp = Ffp::get();
    ffp->enable(FFP_MODE_FLASH);
    ffp->setOrtho(movie->getWidth(), movie->getHeight());
    long long last = std::max(movie->getNumFrames() - 1, 0);
    movie->setFrame(int(std::clamp(last * progress / 100, 0LL, last)));
    float rate = movie->getFrameRate();
    movie->update(rate > 0.0f ? 1.0f / rate : 0.0f);
    movie->render(0, 0, 0);
    ffp->disable();
}

/* One quad over the window shows the texture's upper half; the lower half is the threshold map.
 * The splash program reveals the picture where the progress has passed the threshold: k is
 * the sharpness of the edge and q the progress scaled by it.
 */
void WidgetSplash::draw_picture(int threshold, int progress, int width, int height) {
    struct Corner {
        float x, y, s, t;
    };
    const float w = float(width), h = float(height);
    const Corner corners[4] = {{0, 0, 0, 0}, {0, h, 0, 0.5f}, {w, h, 1, 0.5f}, {w, 0, 1, 0}};
    float k = 255.0f / (float(threshold) + 0.01f);
    float q = -float(progress) * k * 0.01f;
    Ffp *ffp = Ffp::get();
    ffp->enable(FFP_MODE_SPLASH);
    ffp->setOrtho(width, height);
    beginTriangles(texture->getTexture());
    Ffp::addQuadIndices(1);
    for (const Corner &corner : corners) {
        Ffp::addVertex(corner.x, corner.y, 0.0f);
        Ffp::setTexCoord(corner.s, corner.t, k, q);
    }
    endTriangles();
    ffp->disable();
}

// A transparent black window, "LOADING" above its centre and the dots on it.
void WidgetSplash::draw_loading(int progress, int width, int height) {
    Ffp *ffp = Ffp::get();
    ffp->enable(0);
    ffp->setOrtho(width, height);
    beginTriangles(nullptr);
    renderQuad(0, 0, width, height, vec4(0.0f, 0.0f, 0.0f, 0.0f));
    endTriangles();
    ffp->disable();
    Font *font = getGui()->getFont();
    if (font == nullptr)
        return;
    int size = height / 20;
    // Progress past 100 keeps the full row.
    int dots = progress < 0 ? 0 : (std::min(progress, 100) + 3) / 3;
    int text_width = 0, row_width = 0, text_height = 0;
    font->getSize(size, "LOADING", text_width, text_height);
    font->getSize(size, splashDots(SPLASH_MAX_DOTS - 1), row_width, text_height);
    font->setColor(getFontColor());
    font->setOutline(getFontOutline());
    font->begin(width, height);
    font->render((width - text_width) / 2, height / 2 - size, size, "LOADING");
    if (dots > 0)
        font->render((width - row_width) / 2, height / 2, size, splashDots(dots));
    font->end();
}

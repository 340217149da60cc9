#include "flash/WidgetFlash.h"

#include "flash/Flash.h"
#include "gui/Gui.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "render/core/RenderManager.h"

#include <algorithm>

WidgetFlash::WidgetFlash(Gui *gui, const char *name) : Widget(WIDGET_UNKNOWN, gui) {
    if (engine_globals.render_manager)
        movie = engine_globals.render_manager->createFlash(name ? name : "");
}

WidgetFlash::~WidgetFlash() {
    delete movie;
}

int WidgetFlash::isLoaded() const {
    return movie ? movie->isLoaded() : 0;
}

int WidgetFlash::getFlashWidth() const {
    return movie ? movie->getWidth() : 0;
}

int WidgetFlash::getFlashHeight() const {
    return movie ? movie->getHeight() : 0;
}

int WidgetFlash::getNumFrames() const {
    return movie ? movie->getNumFrames() : 0;
}

void WidgetFlash::setFrame(int frame) {
    if (movie)
        movie->setFrame(frame);
}

int WidgetFlash::getFrame() const {
    return movie ? movie->getFrame() : 0;
}

void WidgetFlash::play() {
    if (movie)
        movie->play();
}

void WidgetFlash::stop() {
    if (movie)
        movie->stop();
}

int WidgetFlash::isPlaying() const {
    return movie ? movie->isPlaying() : 0;
}

int WidgetFlash::isStopped() const {
    return movie ? movie->isStopped() : 0;
}

int WidgetFlash::getActivity() const {
    return movie && movie->getMouseObject() ? 1 : 0;
}

void WidgetFlash::setFontScale(float scale) {
    if (movie)
        movie->setFontScale(scale);
}

float WidgetFlash::getFontScale() const {
    return movie ? movie->getFontScale() : 0.0f;
}

void WidgetFlash::setThresholdScale(float scale) {
    if (movie)
        movie->setThresholdScale(scale);
}

float WidgetFlash::getThresholdScale() const {
    return movie ? movie->getThresholdScale() : 0.0f;
}

int WidgetFlash::setBitmapImage(const char *name, const Image &image) {
    return movie ? movie->setBitmapImage(name, image) : 0;
}

int WidgetFlash::getBitmapImage(const char *name, Image &image) const {
    return movie ? movie->getBitmapImage(name, image) : 0;
}

int WidgetFlash::getNumDips() const {
    return movie ? movie->getNumDips() : 0;
}

int WidgetFlash::getNumLines() const {
    return movie ? movie->getNumLines() : 0;
}

int WidgetFlash::getNumTriangles() const {
    return movie ? movie->getNumTriangles() : 0;
}

void WidgetFlash::update(float ifps) {
    if (movie)
        movie->update(ifps);
    Widget::update(ifps);
}

void WidgetFlash::updateMouse(int x, int y) {
    store_mouse(x, y);
}

void WidgetFlash::keyPress(unsigned int key) {
    if (isLoaded())
        movie->addKey(static_cast<int>(key));
}

void WidgetFlash::arrange() {
    resize(std::max(getRequestedWidth(), 1), std::max(getRequestedHeight(), 1));
}

void WidgetFlash::expand(int width, int height) {
    if ((getFlags() & GUI_ALIGN_EXPAND) == 0 || (getFlags() & GUI_ALIGN_OVERLAP) != 0)
        return;
    resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
}

void WidgetFlash::clear() {
    if (movie)
        movie->clear_resources();
}

void WidgetFlash::render() {
    int width = getWidth(), height = getHeight();
    int movie_width = getFlashWidth(), movie_height = getFlashHeight();
    // Scaling by the movie's size: one of zero size would scale by infinity.
    if (isLoaded() && movie_width > 0 && movie_height > 0 && width > 0 && height > 0) {
        pushTransform();
        translateTransform(getPositionX(), getPositionY());
        scaleTransform(float(width) / float(movie_width), float(height) / float(movie_height));
        setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
        int x = static_cast<int>(static_cast<long long>(movie_width) * getMouseX() / width);
        int y = static_cast<int>(static_cast<long long>(movie_height) * getMouseY() / height);
        int buttons = Gui::getMouseButton();
        Ffp *ffp = Ffp::get();
        if (ffp && ffp->isEnabled()) {
            ffp->disable();
            ffp->enable(FFP_MODE_FLASH);
            movie->render(x, y, buttons);
            ffp->disable();
            ffp->enable(0);
        } else {
            movie->render(x, y, buttons);
        }
        popTransform();
    }
    Widget::render();
}

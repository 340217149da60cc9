/*
 * Forwards the widget's calls to one movie held by pointer and answers with fixed fallbacks while
 * that pointer is null. Time and keys go to the movie as they arrive, while the mouse position is
 * only stored and reaches the movie at the next render. Both update and render run movie code that
 * may destroy the widget, so they share the deleted pointer with the destructor and check a local
 * flag before touching a member again. The script bridge goes through getEngine, which looks the
 * engine object up on each call, and the runFunction overloads meet in runWith.
 */
#include "flash/WidgetFlash.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "flash/Flash.h"
#include "flash/FlashObjectEngine.h"
#include "flash/FlashVariable.h"
#include "gui/Gui.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "render/core/RenderManager.h"
#include "script/Variable.h"

#include <algorithm>

// Without a render manager the movie stays null for the widget's whole life, which is why the
// methods below test the pointer first.
WidgetFlash::WidgetFlash(Gui *gui, const char *name) : Widget(WIDGET_UNKNOWN, gui) {
    if (engine_globals.render_manager)
        movie = engine_globals.render_manager->createFlash(name ? name : "");
}

WidgetFlash::~WidgetFlash() {
    // A non-null pointer means update or render is still on the call stack. The mark goes to a
    // local of that call, which outlives the widget.
    if (deleted)
        *deleted = true;
    if (movie)
        movie->release();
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

int WidgetFlash::setFrame(int frame) {
    return movie ? movie->setFrame(frame) : 0;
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

// The fallback is 1, not 0, so that a widget without a movie counts as stopped, in agreement with
// isPlaying answering 0.
int WidgetFlash::isStopped() const {
    return movie ? movie->isStopped() : 1;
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
    return movie ? movie->setBitmapImage(name ? name : "", image) : 0;
}

int WidgetFlash::getBitmapImage(const char *name, Image &image) const {
    return movie ? movie->getBitmapImage(name ? name : "", image) : 0;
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
    if (movie) {
        // The flag lives on the stack because the widget's own memory may be gone when the movie
        // returns.
        bool gone = false;
        deleted = &gone;
        movie->update(ifps);
        // Even the base class update would use the destroyed widget, so nothing more may run here.
        if (gone)
            return;
        // The pointer must not outlast the local it names: a later destructor would otherwise
        // write into a dead stack frame.
        deleted = nullptr;
    }
    Widget::update(ifps);
}

void WidgetFlash::updateMouse(int x, int y) {
    store_mouse(x, y);
}

void WidgetFlash::keyPress(unsigned int key) {
    // isLoaded answers 0 for a null movie, so this one test also covers the pointer. Keys pressed
    // before the movie is loaded are dropped, not queued.
    if (isLoaded())
        movie->addKey(static_cast<int>(key));
}

void WidgetFlash::arrange() {
    // The lower bound of 1 keeps a widget with no requested size from collapsing to zero, a size
    // at which render skips the movie.
    resize(std::max(getRequestedWidth(), 1), std::max(getRequestedHeight(), 1));
}

void WidgetFlash::expand(int width, int height) {
    // Growing needs the expand flag set and the overlap flag clear.
    if ((getFlags() & GUI_ALIGN_EXPAND) == 0 || (getFlags() & GUI_ALIGN_OVERLAP) != 0)
        return;
    // The offered size can enlarge the widget but not shrink it below its arranged size: arranged
    // 200x100 and offered 320x80 gives 320x100.
    resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
}

void WidgetFlash::clear() {
    if (movie)
        movie->clear_resources();
}

void WidgetFlash::render() {
    // The widget's size is tested along with the movie's because it divides the mouse position
    // below.
    int width = getWidth(), height = getHeight();
    int movie_width = getFlashWidth(), movie_height = getFlashHeight();
    // Scaling by the movie's size: one of zero size would scale by infinity.
    if (isLoaded() && movie_width > 0 && movie_height > 0 && width > 0 && height > 0) {
        pushTransform();
        translateTransform(getPositionX(), getPositionY());
        scaleTransform(float(width) / float(movie_width), float(height) / float(movie_height));
        setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
        // Maps widget pixels to movie pixels: with a movie 800 wide in a widget 400 wide, mouse x
        // 100 becomes 800 * 100 / 400 = 200. The product is taken in 64 bits so that large sizes
        // cannot overflow before the division.
        int x = static_cast<int>(static_cast<long long>(movie_width) * getMouseX() / width);
        int y = static_cast<int>(static_cast<long long>(movie_height) * getMouseY() / height);
        int buttons = Gui::getMouseButton();
        Ffp *ffp = Ffp::get();
        bool fixed = ffp && ffp->isEnabled();
        // The program is switched only if the layer was already enabled; a disabled layer stays as
        // it was.
        if (fixed) {
            ffp->disable();
            ffp->enable(FFP_MODE_FLASH);
        }
        bool gone = false;
        deleted = &gone;
        // Fetched before the movie runs, since getGui cannot be called on a destroyed widget and
        // the pushed transform still has to be popped.
        Gui *owner = getGui();
        movie->render(x, y, buttons);
        // Runs before the check of gone because it uses only locals, so the layer leaves Flash
        // mode even when the widget was destroyed.
        if (fixed) {
            ffp->disable();
            ffp->enable(0);
        }
        if (gone) {
            // Balances pushTransform through the GUI itself; the widget's own popTransform is no
            // longer available.
            owner->popTransform();
            return;
        }
        deleted = nullptr;
        popTransform();
    }
    Widget::render();
}

// The result is a bare pointer, and the reference held by value ends on return, so callers use it
// at once and do not store it.
FlashObjectEngine *WidgetFlash::getEngine(const char *function) const {
    FlashObject *root = movie && movie->isLoaded() ? movie->getRootObject().get() : nullptr;
    FlashVariable value;
    if (root && root->getMember("engine", value) && value.isObject()) {
        FlashObject *object = value.getObject().get();
        // The type test is what makes the downcast valid, and the movie test rejects an engine
        // object that belongs to another movie.
        if (object && object->getType() == FlashObject::TYPE_ENGINE && object->getMovie() == movie)
            return static_cast<FlashObjectEngine *>(object);
    }
    Log::error("WidgetFlash::%s(): can't get engine object\n", function);
    return nullptr;
}

int WidgetFlash::isVariable(const String &name) const {
    FlashObjectEngine *engine = getEngine("isVariable");
    return engine ? engine->isVariable(name.get()) : 0;
}

void WidgetFlash::setVariable(const String &name, const Variable &value) {
    if (FlashObjectEngine *engine = getEngine("setVariable"))
        engine->setVariable(name.get(), value);
}

Variable WidgetFlash::getVariable(const String &name) const {
    FlashObjectEngine *engine = getEngine("getVariable");
    return engine ? engine->getVariable(name.get()) : Variable();
}

int WidgetFlash::isArray(const String &name) const {
    FlashObjectEngine *engine = getEngine("isArray");
    return engine ? engine->isArray(name.get()) : 0;
}

void WidgetFlash::setArray(const String &name, int id) {
    if (FlashObjectEngine *engine = getEngine("setArray"))
        engine->setArray(name.get(), id);
}

void WidgetFlash::getArray(const String &name, int id) const {
    if (FlashObjectEngine *engine = getEngine("getArray"))
        engine->getArray(name.get(), id);
}

int WidgetFlash::isFunction(const String &name) const {
    FlashObjectEngine *engine = getEngine("isFunction");
    return engine ? engine->isFunction(name.get()) : 0;
}

// The function text serves only the error log; name selects what runs. No member is read after the
// engine call returns, so this path needs no deleted mark although the script may destroy the
// widget.
Variable WidgetFlash::runWith(const char *function, const String &name, int count,
                              const Variable *args) {
    FlashObjectEngine *engine = getEngine(function);
    return engine ? engine->runFunction(name.get(), count, args) : Variable();
}

Variable WidgetFlash::runFunction(const String &name) {
    return runWith("runFunction0", name, 0, nullptr);
}

Variable WidgetFlash::runFunction(const String &name, const Variable &a0) {
    return runWith("runFunction1", name, 1, &a0);
}

Variable WidgetFlash::runFunction(const String &name, const Variable &a0, const Variable &a1) {
    // The engine takes its arguments as one contiguous array, so they are copied into a local that
    // lasts until the call returns. A single argument needs no array: its address is enough.
    const Variable args[] = {a0, a1};
    return runWith("runFunction2", name, 2, args);
}

Variable WidgetFlash::runFunction(const String &name, const Variable &a0, const Variable &a1,
                                  const Variable &a2) {
    const Variable args[] = {a0, a1, a2};
    return runWith("runFunction3", name, 3, args);
}

Variable WidgetFlash::runFunction(const String &name, const Variable &a0, const Variable &a1,
                                  const Variable &a2, const Variable &a3) {
    const Variable args[] = {a0, a1, a2, a3};
    return runWith("runFunction4", name, 4, args);
}

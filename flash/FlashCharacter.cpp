/*
 * Enters a character into its movie's dictionary, gives the passes their do-nothing defaults and
 * forwards drawing calls to the movie. The matrix and colour stacks belong to the movie, not to
 * the character, so every push needs its pop before control returns to the caller. Changing the
 * movie with setMovie between the two would pop another movie's stack.
 */
#include "flash/FlashCharacter.h"

#include "flash/Flash.h"
#include "flash/FlashInstance.h"
#include "flash/FlashTessellator.h"

// The movie receives this pointer while the derived part is not yet built, so a virtual call made
// from addCharacter would reach the base versions.
FlashCharacter::FlashCharacter(int type, Flash *movie, int id)
    : type(type), movie(movie), id(id), defined(movie->addCharacter(id, this)) {}

FlashCharacter::FlashCharacter(int type, Flash *movie, FlashParser &parser)
    : FlashCharacter(type, movie, parser.readU16()) {}

void FlashCharacter::update(Vector<int> &, FlashInstance *) {}

void FlashCharacter::advance(Vector<int> &, FlashInstance *, float) {}

void FlashCharacter::render(Vector<int> &path, FlashInstance *instance, const FlashRect &) {
    // Overriding the two-argument render is enough for a character that has no use for the grid.
    render(path, instance);
}

void FlashCharacter::render(Vector<int> &, FlashInstance *) {}

int FlashCharacter::hitTest(FlashInstance *, int, int) {
    return 0;
}

void FlashCharacter::getBounds(FlashRect &bounds, FlashInstance *) {
    bounds = FlashRect();
}

FlashCharacter *FlashCharacter::clone(int) {
    return nullptr;
}

void FlashCharacter::pushMatrix() {
    movie->pushMatrix();
}

void FlashCharacter::popMatrix() {
    movie->popMatrix();
}

void FlashCharacter::mulMatrix(const mat4 &m) {
    movie->mulMatrix(m);
}

void FlashCharacter::translateMatrix(float x, float y) {
    movie->translateMatrix(x, y);
}

const mat4 &FlashCharacter::getMatrix() const {
    return movie->getMatrix();
}

int FlashCharacter::getThreshold() const {
    return movie->getThreshold();
}

void FlashCharacter::pushColor() {
    movie->pushColor();
}

void FlashCharacter::popColor() {
    movie->popColor();
}

void FlashCharacter::mulColor(const FlashCXForm &c) {
    movie->mulColor(c);
}

const FlashCXForm &FlashCharacter::getColor() const {
    return movie->getColor();
}

void FlashCharacter::beginMask() {
    movie->begin_mask();
}

void FlashCharacter::endMask() {
    movie->end_mask();
}

void FlashCharacter::beginMaskWrite() {
    movie->begin_mask_write();
}

void FlashCharacter::beginMaskTest() {
    movie->begin_mask_test();
}

void FlashCharacter::flush() {
    movie->flush();
}

int FlashCharacter::pushInstance(const FlashInstance *instance) {
    movie->pushMatrix();
    movie->mulMatrix(instance->matrix.getMat4());
    // Read after the instance's matrix is multiplied in, so that the tolerance reflects the
    // instance's own scale.
    int tolerance = movie->getThreshold();
    movie->pushColor();
    movie->mulColor(instance->cxform);
    return tolerance;
}

void FlashCharacter::popInstance() {
    movie->popColor();
    movie->popMatrix();
}

void FlashCharacter::renderTessellatorLines(const FlashColor &color) {
    FlashTessellator *tessellator = movie->getTessellator();
    // Without edges no line drawing is started, so the movie's current batch is left alone.
    if (tessellator->getNumEdges() == 0)
        return;
    movie->beginLines();
    movie->renderLines(*tessellator, color);
    movie->checkLines();
}

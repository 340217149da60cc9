#include "flash/FlashObjectSprite.h"

#include "flash/Flash.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashContext.h"
#include "flash/FlashFrame.h"
#include "flash/FlashInstance.h"

#include <algorithm>

FlashObjectSprite::FlashObjectSprite(Flash *movie, FlashInstance *instance)
    : FlashObject(TYPE_SPRITE, movie) {
    attachInstance(instance);
    // The context tells the root clip by its instance, and names the clip among its variables.
    context = std::make_unique<FlashContext>(movie, this);
}

FlashObjectSprite::~FlashObjectSprite() {
    removeChildren();
}

void FlashObjectSprite::clear() {
    context.reset();
    frame_clock = 0.0f;
    current_frame = 0;
    run_frame = 0;
    playing = 1;
    frame_advanced = 0;
    first_frame_pending = 1;
    removeChildren();
    FlashObject::clear();
}

FlashContext *FlashObjectSprite::getContext() {
    return context.get();
}

FlashCharacterSprite *FlashObjectSprite::getCharacter() const {
    FlashInstance *instance = getInstance();
    if (instance == nullptr)
        return nullptr;
    FlashCharacter *character = getMovie()->getCharacter(instance->character);
    if (character == nullptr || character->getType() != FlashCharacter::TYPE_SPRITE)
        return nullptr;
    return static_cast<FlashCharacterSprite *>(character);
}

int FlashObjectSprite::getNumFrames() const {
    FlashCharacterSprite *sprite = getCharacter();
    return sprite ? sprite->getNumFrames() : 0;
}

int FlashObjectSprite::gotoFrame(int index) {
    int count = getNumFrames();
    if (count == 0)
        return 0;
    if (first_frame_pending) {
        current_frame = run_frame = 0;
        first_frame_pending = 0;
        runFrame(0);
    }
    index = std::clamp(index, 0, count - 1);
    if (index != current_frame) {
        current_frame = run_frame = index;
        runFrame(index);
    }
    return 1;
}

int FlashObjectSprite::gotoLabel(const char *label) {
    FlashCharacterSprite *sprite = getCharacter();
    for (int i = 0; sprite && i < sprite->getNumFrames(); i++) {
        if (sprite->getFrame(i)->getLabel() == label)
            return gotoFrame(i);
    }
    return 0;
}

// The frame's actions run with the clip as the parent of every child, which the snapshot
// instances (shared by every clip of the character) are given back afterwards.
void FlashObjectSprite::runFrame(int index) {
    FlashCharacterSprite *sprite = getCharacter();
    if (sprite == nullptr || sprite->getNumFrames() == 0 || context == nullptr)
        return;
    FlashFrame *frame = sprite->getFrame(std::clamp(index, 0, sprite->getNumFrames() - 1));
    Vector<FlashInstance *> claimed;
    Vector<FlashRef<FlashObject>> parents;
    for (auto &node : frame->getInstances())
        claimed.append(node.data);
    for (FlashInstance *child : children)
        claimed.append(child);
    for (FlashInstance *child : claimed) {
        parents.append(child->parent);
        child->parent = getSelf();
    }
    FlashVariable result;
    for (int i = 0; i < frame->getNumActions(); i++)
        context->runActions(result, frame->getActions(i), getSelf());
    for (int i = 0; i < claimed.size(); i++)
        claimed[i]->parent = parents[i];
}

void FlashObjectSprite::updateInput(int) {}

void FlashObjectSprite::updateTime(float) {}

void FlashObjectSprite::updateFrame() {}

int FlashObjectSprite::hasButtonHandlers() const {
    return 0;
}

void FlashObjectSprite::removeChildren() {
    Vector<FlashInstance *> removed;
    std::swap(removed, children);
    for (FlashInstance *child : removed)
        delete child;
}

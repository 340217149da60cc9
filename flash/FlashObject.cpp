#include "flash/FlashObject.h"

#include "flash/Flash.h"
#include "flash/FlashInstance.h"
#include "flash/FlashParser.h"

FlashObject::FlashObject(Flash *movie) : FlashObject(TYPE_OBJECT, movie) {}

FlashObject::FlashObject(int type, Flash *movie)
    : type(type), movie(movie), self(FlashRef<FlashObject>::makeSelf(this)) {
    link();
}

FlashObject::~FlashObject() {
    if (movie)
        movie->removeObject(this);
    if (instance && instance->object.get() == this)
        instance->object.release();
    unlink();
    self.releaseSelf();
}

// A new object enters the list right after its head, the root clip's object.
void FlashObject::link() {
    FlashObject *head = movie ? movie->getRootObject().get() : nullptr;
    if (head == nullptr)
        return;
    prev = head;
    next = head->next;
    if (next)
        next->prev = this;
    head->next = this;
}

void FlashObject::unlink() {
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    prev = next = nullptr;
}

void FlashObject::clear() {
    overrides = 0;
    matrix.reset();
    name.reset();
}

FlashContext *FlashObject::getContext() {
    FlashRef<FlashObject> parent = getParent();
    return parent && parent.get() != this ? parent->getContext() : nullptr;
}

StringStack<256> FlashObject::getText() const {
    return String::format("object %p", static_cast<const void *>(this));
}

FlashRef<FlashObject> FlashObject::getParent() const {
    return instance ? instance->parent : FlashRef<FlashObject>();
}

void FlashObject::attachInstance(FlashInstance *target) {
    instance = target;
    if (instance == nullptr)
        return;
    instance->object = self;
    if (overrides & OVERRIDE_MATRIX)
        instance->matrix = *matrix;
    if (overrides & OVERRIDE_NAME)
        instance->name = *name;
    if (overrides & OVERRIDE_ALPHA)
        instance->cxform.mult_a = alpha;
    if (overrides & OVERRIDE_VISIBLE)
        instance->visible = visible;
}

void FlashObject::setGlobalTransform(const mat4 &value) {
    if (transform)
        *transform = value;
    else
        transform = std::make_unique<mat4>(value);
}

const mat4 &FlashObject::getGlobalTransform() const {
    static const mat4 identity = [] {
        mat4 m;
        m.setIdentity();
        return m;
    }();
    return transform ? *transform : identity;
}

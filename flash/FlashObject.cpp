#include "flash/FlashObject.h"

FlashObject::FlashObject(Flash *movie) : FlashObject(TYPE_OBJECT, movie) {}

FlashObject::FlashObject(int type, Flash *movie)
    : type(type), movie(movie), self(FlashRef<FlashObject>::makeSelf(this)) {}

FlashObject::~FlashObject() {
    self.releaseSelf();
}

StringStack<256> FlashObject::getText() const {
    return String::format("object %p", static_cast<const void *>(this));
}

#include "flash/FlashObject.h"

#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "flash/Flash.h"
#include "flash/FlashCharacter.h"
#include "flash/FlashInstance.h"
#include "flash/FlashParser.h"
#include "flash/FlashVariable.h"

#include <algorithm>
#include <cstring>
#include <string>

struct FlashObjectMembers {
    Map<String, FlashVariable> map;
};

FlashObject::FlashObject(Flash *movie) : FlashObject(TYPE_OBJECT, movie) {}

FlashObject::FlashObject(int type, Flash *movie)
    : type(type), movie(movie), self(FlashRef<FlashObject>::makeSelf(this)),
      members(std::make_unique<FlashObjectMembers>()) {
    link();
}

FlashObject::~FlashObject() {
    if (movie)
        movie->removeObject(this);
    if (instance && instance->object.get() == this)
        instance->object.release();
    unlink();
    matrix.reset();
    name.reset();
    transform.reset();
    members.reset();
    prototype.release();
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
    // The values leave the map before they are released: a release may reach this object.
    Vector<FlashVariable> values;
    for (auto &node : members->map)
        values.append(node.data);
    members->map.clear();
    FlashRef<FlashObject> old = prototype;
    prototype.release();
    values.clear();
}

FlashContext *FlashObject::getContext() {
    FlashRef<FlashObject> parent = getParent();
    return parent && parent.get() != this ? parent->getContext() : nullptr;
}

StringStack<256> FlashObject::getText() const {
    VectorStack<String, 16> names;
    if (instance == nullptr || !getPath(names))
        return String::format("object %p", static_cast<const void *>(this));
    StringStack<256> text = "_level0";
    for (const String &part : names) {
        text += ".";
        text += part.get();
    }
    return text;
}

StringStack<256> FlashObject::getTarget() const {
    VectorStack<String, 16> names;
    if (instance == nullptr || !getPath(names))
        return StringStack<256>(".");
    StringStack<256> text;
    for (const String &part : names) {
        text += "/";
        text += part.get();
    }
    return names.size() ? text : StringStack<256>("/");
}

int FlashObject::getPath(Vector<String> &names) const {
    const FlashObject *root = movie ? movie->getRootObject().get() : nullptr;
    VectorStack<const FlashObject *, 16> chain;
    for (const FlashObject *at = this; at != root; at = at->getParent().get()) {
        if (at == nullptr || chain.size() >= MAX_PROTOTYPES)
            return 0;
        chain.append(at);
    }
    names.clear();
    for (int i = chain.size() - 1; i >= 0; i--)
        names.append(String(chain[i]->getName().get()));
    return 1;
}

StringStack<256> FlashObject::getName() const {
    if (overrides & OVERRIDE_NAME)
        return StringStack<256>(name->get());
    return StringStack<256>(instance ? instance->name.get() : "");
}

FlashCharacter *FlashObject::getCharacter() const {
    return instance && movie ? movie->getCharacter(instance->character) : nullptr;
}

FlashRef<FlashObject> FlashObject::getChild(const char *) {
    return FlashRef<FlashObject>();
}

// Members.

void FlashObject::setPrototype(const FlashRef<FlashObject> &value) {
    setMember("prototype", FlashVariable(value));
}

int FlashObject::hasOwnMember(const char *key) const {
    return members->map.find(String(key)) != nullptr;
}

int FlashObject::removeMember(const char *key) {
    auto *node = members->map.remove(String(key));
    if (node == nullptr)
        return 0;
    // Released after it left the map.
    FlashVariable value = node->data;
    members->map.release(node);
    return 1;
}

void FlashObject::getMemberNames(Vector<String> &names) const {
    names.clear();
    for (auto &node : members->map)
        names.append(node.key);
}

int FlashObject::hasPrototype(const FlashObject *object) const {
    return walkPrototypes([object](const FlashObject *at) { return at == object ? 1 : 0; });
}

int FlashObject::getPropertyIndex(const char *key) {
    static const struct {
        const char *name;
        int index;
    } properties[] = {
        {"_x", PROPERTY_X},
        {"_y", PROPERTY_Y},
        {"_xscale", PROPERTY_XSCALE},
        {"_yscale", PROPERTY_YSCALE},
        {"_currentframe", PROPERTY_CURRENTFRAME},
        {"_totalframes", PROPERTY_TOTALFRAMES},
        {"_alpha", PROPERTY_ALPHA},
        {"_visible", PROPERTY_VISIBLE},
        {"_width", PROPERTY_WIDTH},
        {"_height", PROPERTY_HEIGHT},
        {"_rotation", PROPERTY_ROTATION},
        {"_target", PROPERTY_TARGET},
        {"_framesloaded", PROPERTY_FRAMESLOADED},
        {"_name", PROPERTY_NAME},
        {"_xmouse", PROPERTY_XMOUSE},
        {"_ymouse", PROPERTY_YMOUSE},
    };
    if (key == nullptr || key[0] != '_')
        return -1;
    String lower(key);
    lower.lower();
    for (const auto &property : properties) {
        if (strcmp(lower.get(), property.name) == 0)
            return property.index;
    }
    return -1;
}

int FlashObject::setMember(const char *key, const FlashVariable &value) {
    int index = getPropertyIndex(key);
    if (index >= 0)
        return setProperty(index, value);
    if (strcmp(key, "prototype") == 0)
        prototype = value.isObject() ? value.getObject() : FlashRef<FlashObject>();
    String text(key);
    if (auto *node = members->map.find(text))
        node->data = value;
    else
        members->map.append(text)->data = value;
    return 1;
}

int FlashObject::getMember(const char *key, FlashVariable &result) {
    int index = getPropertyIndex(key);
    if (index >= 0)
        return getProperty(index, result);
    if (strcmp(key, "_parent") == 0) {
        FlashRef<FlashObject> parent = getParent();
        result = parent ? FlashVariable(parent) : FlashVariable();
        return 1;
    }
    if (auto *node = members->map.find(String(key))) {
        result = node->data;
        return 1;
    }
    if (prototype && prototype.get() != this && prototype->hasOwnMember(key))
        return prototype->getMember(key, result);
    if (FlashRef<FlashObject> child = getChild(key)) {
        result = FlashVariable(child);
        return 1;
    }
    // "a.b.c" walks one object per part: as deep as the name has dots, at most
    // MAX_PROTOTYPES, so that a long name cannot exhaust the stack.
    static int dotted = 0;
    if (const char *dot = strchr(key, '.'); dot && dotted < MAX_PROTOTYPES) {
        std::string head(key, size_t(dot - key));
        FlashVariable first;
        if (getMember(head.c_str(), first) && first.isObject() && first.getObject()) {
            dotted++;
            int found = first.getObject()->getMember(dot + 1, result);
            dotted--;
            return found;
        }
    }
    result = FlashVariable();
    return 0;
}

// Properties.

const FlashMatrix &FlashObject::getMatrix() const {
    return (overrides & OVERRIDE_MATRIX) ? *matrix : instance->matrix;
}

FlashMatrix &FlashObject::getMatrixOverride() {
    if (!(overrides & OVERRIDE_MATRIX)) {
        matrix = std::make_unique<FlashMatrix>(instance ? instance->matrix : FlashMatrix());
        overrides |= OVERRIDE_MATRIX;
    }
    return *matrix;
}

int FlashObject::getProperty(int index, FlashVariable &result) {
    result = FlashVariable();
    if (instance == nullptr) {
        Log::error("FlashObject::getProperty(): can't get %d property, instance is NULL\n", index);
        return 0;
    }
    const FlashMatrix &m = getMatrix();
    switch (index) {
    case PROPERTY_X:
        result = FlashVariable(m.translate_x * 0.05f);
        return 1;
    case PROPERTY_Y:
        result = FlashVariable(m.translate_y * 0.05f);
        return 1;
    case PROPERTY_XSCALE:
        result = FlashVariable(m.getScaleX() * 100.0f);
        return 1;
    case PROPERTY_YSCALE:
        result = FlashVariable(m.getScaleY() * 100.0f);
        return 1;
    case PROPERTY_ALPHA: {
        int value = (overrides & OVERRIDE_ALPHA) ? alpha : instance->cxform.mult_a;
        result = FlashVariable(value * 100 / 255);
        return 1;
    }
    case PROPERTY_VISIBLE:
        result = FlashVariable(bool((overrides & OVERRIDE_VISIBLE) ? visible : instance->visible));
        return 1;
    case PROPERTY_WIDTH:
    case PROPERTY_HEIGHT: {
        FlashRect bounds;
        if (FlashCharacter *character = getCharacter())
            character->getBounds(bounds, instance);
        int size = index == PROPERTY_WIDTH ? bounds.xmax - bounds.xmin : bounds.ymax - bounds.ymin;
        result = FlashVariable(bounds.isEmpty() ? 0.0f : float(size) * 0.05f);
        return 1;
    }
    case PROPERTY_ROTATION:
        result = FlashVariable(m.getRotation() * 57.295776f);
        return 1;
    case PROPERTY_TARGET:
        result = FlashVariable(getTarget().get());
        return 1;
    case PROPERTY_NAME:
        result = FlashVariable(getName().get());
        return 1;
    case PROPERTY_XMOUSE:
    case PROPERTY_YMOUSE: {
        int x = 0, y = 0;
        if (movie)
            flashInversePoint(getGlobalTransform(), float(movie->getMouseX()),
                              float(movie->getMouseY()), x, y);
        result = FlashVariable(float(index == PROPERTY_XMOUSE ? x : y) * 0.05f);
        return 1;
    }
    default:
        break;
    }
    Log::error("FlashObject::getProperty(): can't get %d property\n", index);
    return 0;
}

int FlashObject::setProperty(int index, const FlashVariable &value) {
    if (instance == nullptr) {
        Log::error("FlashObject::setProperty(): can't set %d property, instance is NULL\n", index);
        return 0;
    }
    switch (index) {
    case PROPERTY_X:
    case PROPERTY_Y:
    case PROPERTY_XSCALE:
    case PROPERTY_YSCALE:
    case PROPERTY_WIDTH:
    case PROPERTY_HEIGHT:
    case PROPERTY_ROTATION: {
        if (!value.isNumber())
            return 1;
        float number = value.getFloatSafe();
        if (index == PROPERTY_WIDTH || index == PROPERTY_HEIGHT) {
            FlashRect bounds;
            if (FlashCharacter *character = getCharacter())
                character->getBounds(bounds, instance);
            int size = index == PROPERTY_WIDTH ? bounds.xmax - bounds.xmin
                                               : bounds.ymax - bounds.ymin;
            if (!(number > 0.0f) || bounds.isEmpty() || size <= 0)
                return 1;
            FlashMatrix &m = getMatrixOverride();
            if (index == PROPERTY_WIDTH)
                m.setScaleX(m.getScaleX() * number * 20.0f / float(size));
            else
                m.setScaleY(m.getScaleY() * number * 20.0f / float(size));
        } else {
            FlashMatrix &m = getMatrixOverride();
            if (index == PROPERTY_X)
                m.translate_x = number * 20.0f;
            else if (index == PROPERTY_Y)
                m.translate_y = number * 20.0f;
            else if (index == PROPERTY_XSCALE)
                m.setScaleX(number * 0.01f);
            else if (index == PROPERTY_YSCALE)
                m.setScaleY(number * 0.01f);
            else
                m.setRotation(number * 0.017453292f);
        }
        instance->matrix = *matrix;
        return 1;
    }
    case PROPERTY_ALPHA:
        alpha = static_cast<int>(std::clamp(value.getIntSafe() * 255LL / 100, 0LL, 255LL));
        overrides |= OVERRIDE_ALPHA;
        instance->cxform.mult_a = alpha;
        return 1;
    case PROPERTY_VISIBLE:
        visible = value.getBoolSafe();
        overrides |= OVERRIDE_VISIBLE;
        instance->visible = visible;
        return 1;
    case PROPERTY_NAME:
        name = std::make_unique<String>(value.getStringSafe().get());
        overrides |= OVERRIDE_NAME;
        instance->name = *name;
        return 1;
    default:
        break;
    }
    Log::error("FlashObject::setProperty(): can't set %d property\n", index);
    return 0;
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

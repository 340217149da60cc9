#include "flash/FlashObject.h"

#include "corelib/Log.h"
#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashCharacter.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashContext.h"
#include "flash/FlashFunction.h"
#include "flash/FlashInstance.h"
#include "flash/FlashObjectSprite.h"
#include "flash/FlashParser.h"
#include "flash/FlashVariable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Longer instance paths than the sprite nesting allows mean a broken parent chain.
constexpr int MAX_PATH = 256;
// Dotted member paths read this many objects deep at most.
constexpr int MAX_DOTS = 256;
// Reads of dotted paths in progress.
int flash_dotted_reads = 0;

// Counts a dotted read while it runs.
struct FlashDottedRead {
    FlashDottedRead() { flash_dotted_reads++; }
    ~FlashDottedRead() { flash_dotted_reads--; }
    FlashDottedRead(const FlashDottedRead &) = delete;
    FlashDottedRead &operator=(const FlashDottedRead &) = delete;
};

struct FlashPropertyName {
    const char *name;
    int index;
};

constexpr FlashPropertyName FLASH_PROPERTIES[] = {
    {"_x", FlashObject::PROPERTY_X},
    {"_y", FlashObject::PROPERTY_Y},
    {"_xscale", FlashObject::PROPERTY_XSCALE},
    {"_yscale", FlashObject::PROPERTY_YSCALE},
    {"_currentframe", FlashObject::PROPERTY_CURRENTFRAME},
    {"_totalframes", FlashObject::PROPERTY_TOTALFRAMES},
    {"_alpha", FlashObject::PROPERTY_ALPHA},
    {"_visible", FlashObject::PROPERTY_VISIBLE},
    {"_width", FlashObject::PROPERTY_WIDTH},
    {"_height", FlashObject::PROPERTY_HEIGHT},
    {"_rotation", FlashObject::PROPERTY_ROTATION},
    {"_target", FlashObject::PROPERTY_TARGET},
    {"_framesloaded", FlashObject::PROPERTY_FRAMESLOADED},
    {"_name", FlashObject::PROPERTY_NAME},
    {"_xmouse", FlashObject::PROPERTY_XMOUSE},
    {"_ymouse", FlashObject::PROPERTY_YMOUSE},
};

// The properties that the matrix holds.
bool isMatrixProperty(int index) {
    return (index >= FlashObject::PROPERTY_X && index <= FlashObject::PROPERTY_YSCALE) ||
           index == FlashObject::PROPERTY_WIDTH || index == FlashObject::PROPERTY_HEIGHT ||
           index == FlashObject::PROPERTY_ROTATION;
}

// Geometry keeps its floats: values past their range saturate, NaN counts as 0.
float flashSaturate(double value) {
    if (std::isnan(value))
        return 0.0f;
    return float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

FlashVariable flash_object_add_property(const FlashRef<FlashObject> &self,
                                        const Vector<FlashVariable> &arguments) {
    if (arguments.size() != 3) {
        Log::error("flash_object_add_property(): bad number of arguments\n");
        return FlashVariable(0);
    }
    StringStack<256> name = arguments[0].getStringSafe();
    return FlashVariable(self->addAccessor(name.get(), arguments[1].getActionsSafe(),
                                           arguments[2].getActionsSafe()));
}

void flash_object_register_class(const FlashRef<FlashObject> &self,
                                 const Vector<FlashVariable> &arguments) {
    if (arguments.size() != 2) {
        Log::error("flash_object_register_class(): bad number of arguments\n");
        return;
    }
    Flash *movie = self->getMovie();
    StringStack<256> name = arguments[0].getStringSafe();
    int id = movie ? movie->getExportID(name.get()) : -1;
    if (id == -1) {
        Log::error("flash_object_register_class() can't find \"%s\" asset\n", name.get());
        return;
    }
    FlashCharacter *character = movie->getCharacter(id);
    if (character == nullptr) {
        Log::error("flash_object_register_class(): character is NULL\n");
        return;
    }
    if (character->getType() != FlashCharacter::TYPE_SPRITE) {
        Log::error("flash_object_register_class(): bad character type %d\n", character->getType());
        return;
    }
    static_cast<FlashCharacterSprite *>(character)->setClass(arguments[1].getObjectSafe(movie));
}

void buildObjectNatives(FlashNatives &table) {
    table.add("addProperty", makeFlashFunction<52>(&flash_object_add_property));
    table.add("registerClass", makeFlashFunction<13>(&flash_object_register_class));
}

FlashSharedNatives object_natives(&buildObjectNatives);

} // namespace

/******************************************************************************\
*
* Life
*
\******************************************************************************/

FlashObject::FlashObject(Flash *movie) : FlashObject(TYPE_OBJECT, movie) {
    natives = object_natives.acquire();
}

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
    matrix.reset();
    name.reset();
    transform.reset();
    if (type == TYPE_OBJECT && natives != nullptr)
        object_natives.release();
    accessors.clear();
    members.clear();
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

// Releasing the values may delete objects that reach back here: the maps are empty by then.
void FlashObject::clear() {
    overrides = 0;
    matrix.reset();
    name.reset();
    Vector<FlashVariable> values;
    for (auto it = members.begin(); it != members.end(); ++it)
        values.append(std::move(it->data));
    Vector<Accessor> lists;
    for (auto it = accessors.begin(); it != accessors.end(); ++it)
        lists.append(std::move(it->data));
    FlashRef<FlashObject> old_prototype = std::move(prototype);
    members.clear();
    accessors.clear();
}

FlashContext *FlashObject::getContext() {
    FlashRef<FlashObject> parent = getParent();
    return parent && parent.get() != this ? parent->getContext() : nullptr;
}

/******************************************************************************\
*
* Names and paths
*
\******************************************************************************/

int FlashObject::getPath(Vector<String> &names) const {
    const FlashObject *root = movie ? movie->getRootObject().get() : nullptr;
    const FlashObject *object = this;
    for (int depth = 0; object != root && object->instance != nullptr; depth++) {
        if (depth == MAX_PATH)
            return 0;
        names.append(String(object->getName()));
        FlashRef<FlashObject> parent = object->getParent();
        if (!parent)
            break;
        object = parent.get();
    }
    std::reverse(names.begin(), names.end());
    return 1;
}

StringStack<256> FlashObject::getText() const {
    if (instance == nullptr)
        return String::format("object %p", static_cast<const void *>(this));
    Vector<String> names;
    getPath(names);
    StringStack<256> text("_level0");
    for (const String &part : names) {
        text += ".";
        text += part;
    }
    return text;
}

StringStack<256> FlashObject::getName() const {
    if (overrides & OVERRIDE_NAME)
        return StringStack<256>(name->get());
    return StringStack<256>(instance ? instance->name.get() : "");
}

StringStack<256> FlashObject::getTarget() const {
    if (instance == nullptr)
        return StringStack<256>(".");
    Vector<String> names;
    getPath(names);
    if (names.size() == 0)
        return StringStack<256>("/");
    StringStack<256> text;
    for (const String &part : names) {
        text += "/";
        text += part;
    }
    return text;
}

FlashRef<FlashObject> FlashObject::getParent() const {
    return instance ? instance->parent : FlashRef<FlashObject>();
}

FlashRef<FlashObject> FlashObject::getChild(const char *) {
    return FlashRef<FlashObject>();
}

FlashCharacter *FlashObject::getCharacter() const {
    return instance && movie ? movie->getCharacter(instance->character) : nullptr;
}

/******************************************************************************\
*
* Instance and overrides
*
\******************************************************************************/

void FlashObject::attachInstance(FlashInstance *target) {
    instance = target;
    if (instance == nullptr)
        return;
    instance->object = self;
    pushOverrides();
}

void FlashObject::pushOverrides() {
    if (overrides & OVERRIDE_MATRIX)
        instance->matrix = *matrix;
    if (overrides & OVERRIDE_NAME)
        instance->name = *name;
    if (overrides & OVERRIDE_ALPHA)
        instance->cxform.mult_a = alpha;
    if (overrides & OVERRIDE_VISIBLE)
        instance->visible = visible;
}

FlashMatrix &FlashObject::getMatrix() {
    if (!matrix)
        matrix = std::make_unique<FlashMatrix>(instance ? instance->matrix : FlashMatrix());
    overrides |= OVERRIDE_MATRIX;
    return *matrix;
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

/******************************************************************************\
*
* Properties
*
\******************************************************************************/

int FlashObject::findProperty(const char *text) {
    if (text == nullptr || text[0] != '_')
        return -1;
    StringStack<256> lower = String::lower(text);
    for (const FlashPropertyName &property : FLASH_PROPERTIES) {
        if (strcmp(property.name, lower.get()) == 0)
            return property.index;
    }
    return -1;
}

int FlashObject::readMatrixProperty(int index, FlashVariable &result) {
    const FlashMatrix &m = (overrides & OVERRIDE_MATRIX) ? *matrix : instance->matrix;
    FlashRect bounds;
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
    case PROPERTY_ROTATION:
        result = FlashVariable(m.getRotation() * 57.295776f);
        return 1;
    default:
        if (FlashCharacter *character = getCharacter())
            character->getBounds(bounds, instance);
        result = FlashVariable(float(index == PROPERTY_WIDTH ? bounds.xmax - bounds.xmin
                                                             : bounds.ymax - bounds.ymin) *
                               0.05f);
        return 1;
    }
}

void FlashObject::writeMatrixProperty(int index, double value) {
    FlashMatrix &m = getMatrix();
    switch (index) {
    case PROPERTY_X:
        m.translate_x = flashSaturate(value * 20.0);
        break;
    case PROPERTY_Y:
        m.translate_y = flashSaturate(value * 20.0);
        break;
    case PROPERTY_XSCALE:
        m.setScaleX(flashSaturate(value * 0.01));
        break;
    case PROPERTY_YSCALE:
        m.setScaleY(flashSaturate(value * 0.01));
        break;
    case PROPERTY_ROTATION:
        m.setRotation(flashSaturate(value * 0.017453292));
        break;
    default: {
        FlashRect bounds;
        if (FlashCharacter *character = getCharacter())
            character->getBounds(bounds, instance);
        int size = index == PROPERTY_WIDTH ? bounds.xmax - bounds.xmin : bounds.ymax - bounds.ymin;
        if (!(value > 0.0) || size <= 0)
            break;
        if (index == PROPERTY_WIDTH)
            m.setScaleX(flashSaturate(m.getScaleX() * value * 20.0 / size));
        else
            m.setScaleY(flashSaturate(m.getScaleY() * value * 20.0 / size));
        break;
    }
    }
    instance->matrix = m;
}

int FlashObject::getProperty(int index, FlashVariable &result) {
    result = FlashVariable();
    if (instance == nullptr) {
        Log::error("FlashObject::getProperty(): can't get %d property, instance is NULL\n", index);
        return 0;
    }
    if (isMatrixProperty(index))
        return readMatrixProperty(index, result);
    switch (index) {
    case PROPERTY_ALPHA:
        result = FlashVariable(((overrides & OVERRIDE_ALPHA) ? alpha : instance->cxform.mult_a) *
                               100 / 255);
        return 1;
    case PROPERTY_VISIBLE:
        result = FlashVariable(((overrides & OVERRIDE_VISIBLE) ? visible : instance->visible) != 0);
        return 1;
    case PROPERTY_TARGET:
        result = FlashVariable(getTarget());
        return 1;
    case PROPERTY_NAME:
        result = FlashVariable(getName());
        return 1;
    case PROPERTY_XMOUSE:
    case PROPERTY_YMOUSE: {
        mat4 inverse;
        inverse4(inverse, getGlobalTransform());
        vec3 point = inverse * vec3(float(movie->getMouseX()), float(movie->getMouseY()), 0.0f);
        result = FlashVariable((index == PROPERTY_XMOUSE ? point.x : point.y) * 0.05f);
        return 1;
    }
    default:
        Log::error("FlashObject::getProperty(): can't get %d property\n", index);
        return 0;
    }
}

int FlashObject::setProperty(int index, const FlashVariable &value) {
    if (instance == nullptr) {
        Log::error("FlashObject::setProperty(): can't set %d property, instance is NULL\n", index);
        return 0;
    }
    if (isMatrixProperty(index)) {
        if (value.isNumber())
            writeMatrixProperty(index, value.getDoubleSafe());
        return 1;
    }
    switch (index) {
    case PROPERTY_ALPHA:
        alpha = int(std::clamp<long long>(value.getIntSafe() * 255LL / 100, 0, 255));
        overrides |= OVERRIDE_ALPHA;
        instance->cxform.mult_a = alpha;
        return 1;
    case PROPERTY_VISIBLE:
        visible = value.getBoolSafe() != 0;
        overrides |= OVERRIDE_VISIBLE;
        instance->visible = (unsigned char)visible;
        return 1;
    case PROPERTY_NAME:
        name = std::make_unique<String>(value.getStringSafe());
        overrides |= OVERRIDE_NAME;
        instance->name = *name;
        // The parent finds its children by name: a renamed child is found by its new name.
        if (FlashRef<FlashObject> parent = getParent();
            parent && parent->getType() == TYPE_SPRITE)
            static_cast<FlashObjectSprite *>(parent.get())->clearNameCache();
        return 1;
    default:
        Log::error("FlashObject::setProperty(): can't set %d property\n", index);
        return 0;
    }
}

/******************************************************************************\
*
* Members
*
\******************************************************************************/

int FlashObject::setMember(const char *text, const FlashVariable &value) {
    int property = findProperty(text);
    if (property != -1)
        return setProperty(property, value);
    if (FlashRef<FlashActionList> setter = getSetter(text)) {
        FlashVariable ignored;
        runAccessor(setter, ignored, &value);
        return 1;
    }
    if (strcmp(text, "prototype") == 0)
        prototype = value.isObject() ? value.getObject() : FlashRef<FlashObject>();
    auto *node = members.find(String(text));
    if (node == nullptr)
        node = members.append(String(text));
    node->data = value;
    return 1;
}

int FlashObject::getMember(const char *text, FlashVariable &result) {
    int property = findProperty(text);
    if (property != -1)
        return getProperty(property, result);
    if (FlashRef<FlashActionList> getter = getGetter(text))
        return runAccessor(getter, result, nullptr), 1;
    if (strcmp(text, "_parent") == 0) {
        FlashRef<FlashObject> parent = getParent();
        result = parent ? FlashVariable(parent) : FlashVariable();
        return 1;
    }
    if (auto *node = members.find(String(text))) {
        result = node->data;
        return 1;
    }
    if (prototype && prototype->isMember(text)) {
        FlashRef<FlashObject> held = prototype;
        return held->getMember(text, result);
    }
    if (FlashRef<FlashObject> child = getChild(text)) {
        result = FlashVariable(child);
        return 1;
    }
    const char *dot = strchr(text, '.');
    if (dot != nullptr && flash_dotted_reads < MAX_DOTS) {
        FlashDottedRead read;
        FlashVariable head;
        String first;
        first.copy(text, int(dot - text));
        getMember(first.get(), head);
        if (head.isObject() && head.getObject()) {
            FlashRef<FlashObject> object = head.getObject();
            return object->getMember(dot + 1, result);
        }
    }
    result = FlashVariable();
    return 0;
}

int FlashObject::isMember(const char *text) const {
    return members.find(String(text)) != nullptr;
}

int FlashObject::removeMember(const char *text) {
    auto *node = members.remove(String(text));
    if (node == nullptr)
        return 0;
    FlashVariable value = std::move(node->data);
    members.release(node);
    return 1;
}

void FlashObject::getMemberNames(Vector<String> &names) const {
    for (auto it = members.begin(); it != members.end(); ++it)
        names.append(it->key);
}

void FlashObject::setPrototype(const FlashRef<FlashObject> &object) {
    FlashRef<FlashObject> kept = object;
    setMember("prototype", FlashVariable(kept));
    prototype = kept;
}

int FlashObject::isPrototypeAncestor(const FlashObject *object) const {
    return findPrototype([object](const FlashObject *link) { return link == object; }) != nullptr;
}

/******************************************************************************\
*
* Accessors
*
\******************************************************************************/

FlashRef<FlashActionList> FlashObject::getGetter(const char *text) const {
    String key(text);
    if (auto *node = accessors.find(key))
        return node->data.second;
    if (prototype) {
        if (auto *node = prototype->accessors.find(key))
            return node->data.second;
    }
    return FlashRef<FlashActionList>();
}

FlashRef<FlashActionList> FlashObject::getSetter(const char *text) const {
    String key(text);
    if (auto *node = accessors.find(key))
        return node->data.first;
    if (prototype) {
        if (auto *node = prototype->accessors.find(key))
            return node->data.first;
    }
    return FlashRef<FlashActionList>();
}

int FlashObject::addAccessor(const char *text, const FlashRef<FlashActionList> &getter,
                             const FlashRef<FlashActionList> &setter) {
    String key(text);
    if (accessors.find(key) != nullptr)
        return 0;
    accessors.append(key)->data = Accessor(setter, getter);
    return 1;
}

// The list runs in the context that defined it, with this object as `this`.
int FlashObject::runAccessor(const FlashRef<FlashActionList> &actions, FlashVariable &result,
                             const FlashVariable *argument) {
    result = FlashVariable();
    FlashContext *context = actions->getContext();
    if (context == nullptr)
        return 0;
    Vector<FlashVariable> arguments;
    if (argument != nullptr)
        arguments.append(*argument);
    context->callActions(result, actions, self, arguments);
    return 1;
}

/******************************************************************************\
*
* Native functions
*
\******************************************************************************/

FlashVariable &FlashObject::runFunction(FlashVariable &result, const char *text,
                                        FlashContext *context,
                                        const Vector<FlashVariable> &arguments) {
    FlashFunctionBase *function = natives ? natives->find(text) : nullptr;
    if (function == nullptr) {
        Log::error("FlashObject::runFunction(): can't find \"%s\" function\n", text);
        result = FlashVariable();
        return result;
    }
    FlashRef<FlashObject> held = self;
    return function->call(result, held, context, arguments);
}

FlashVariable &FlashObject::runFunction(FlashVariable &result, const char *text,
                                        FlashContext *context) {
    return runFunction(result, text, context, Vector<FlashVariable>());
}

FlashVariable &FlashObject::runFunction(FlashVariable &result, const char *text,
                                        FlashContext *context, const FlashVariable &argument) {
    Vector<FlashVariable> arguments;
    arguments.append(argument);
    return runFunction(result, text, context, arguments);
}

void FlashObject::addFunction(const char *text, FlashFunctionBase *function) {
    if (natives == nullptr) {
        delete function;
        return;
    }
    natives->add(text, function);
}

/******************************************************************************\
*
* Native tables
*
\******************************************************************************/

FlashNatives::~FlashNatives() {
    for (auto it = functions.begin(); it != functions.end(); ++it)
        delete it->data;
}

void FlashNatives::add(const char *name, FlashFunctionBase *function) {
    String key(name);
    auto *node = functions.find(key);
    if (node == nullptr)
        node = functions.append(key);
    delete node->data;
    node->data = function;
}

FlashFunctionBase *FlashNatives::find(const char *name) const {
    auto *node = functions.find(String(name));
    return node ? node->data : nullptr;
}

FlashNatives *FlashSharedNatives::acquire() {
    if (users++ == 0) {
        table = new FlashNatives();
        build(*table);
    }
    return table;
}

void FlashSharedNatives::release() {
    if (--users == 0) {
        delete table;
        table = nullptr;
    }
}

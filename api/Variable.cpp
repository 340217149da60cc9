/* Velorin::Variable over pooled engine values, and the six exported handle families that a
 * value carries as bound objects.
 */

#include "api/VariableValue.h"

#include "api/ControlsInterface.h"
#include "api/GuiInterface.h"
#include "api/ImageInterface.h"
#include "api/MathTypes.h"
#include "api/NodeInterface.h"
#include "api/Singleton.h"
#include "api/StreamInterface.h"
#include "api/VariablePool.h"
#include "api/XmlInterface.h"
#include "engine/ExportHooks.h"
#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/TypeInfo.h"

#include "Velorin/Controls.h"
#include "Velorin/Gui.h"
#include "Velorin/Image.h"
#include "Velorin/Node.h"
#include "Velorin/Stream.h"
#include "Velorin/Xml.h"

#include <cstring>
#include <new>

namespace Velorin {

namespace {

// The engine's math types hold the exported ones in their first lanes.
static_assert(sizeof(Velorin::vec3) <= sizeof(::vec3) && sizeof(Velorin::dvec3) <= sizeof(::dvec3));
// Only the matrix arrays are compared, inside sizeof, so no matrix is built. Equal sizes are what
// let getMat4() and getDMat4() show an engine matrix through the exported type without converting
// it.
static_assert(sizeof(Velorin::mat4().mat) == sizeof(::mat4().mat));
static_assert(sizeof(Velorin::dmat4().mat) == sizeof(::dmat4().mat));

// Reinterprets the reference in place: nothing is copied or converted. The result refers to the
// same storage as value and lasts no longer than it does, and Exported must match the start of
// Engine's layout.
template <class Exported, class Engine>
const Exported &exportedView(const Engine &value) {
    return *reinterpret_cast<const Exported *>(&value);
}

// The value is constructed inside a pool block, so it must end in deleteValue(); a plain delete
// would hand the pool's block to the wrong allocator.
OwnedValue *newValue() {
    return new (variablePool().allocate()) OwnedValue();
}

// Undoes newValue() in reverse. The pool deals in raw blocks, so the destructor is called by hand
// first, while the block is still ours.
void deleteValue(void *pointer) {
    OwnedValue *value = static_cast<OwnedValue *>(pointer);
    value->~OwnedValue();
    variablePool().deallocate(value);
}

// The hooks through which a value is read: its own interpreter's for an object (none when that
// interpreter is gone), else the current one's.
::Interpreter *readerOf(const OwnedValue &value) {
    // The test relies on the order of the engine's type numbers: everything up to STRING is taken
    // as plain data that any interpreter can read, everything above it as bound to an owner. A new
    // type number has to be placed on the right side of STRING.
    return value.value.getType() > ::Variable::STRING ? value.getLiveOwner() : ::Interpreter::get();
}

// Copies the value together with its owner, so that a copied object is still read through the
// interpreter it came from. Used by the copy constructor, assignment, set() and toScript().
void copyValue(OwnedValue &dest, const OwnedValue &src) {
    // Without this test, copying a value to itself would clear the source before it is read.
    if (&dest == &src)
        return;
    // The old content is released while dest.owner still names the interpreter it belongs to; the
    // owner changes only afterwards.
    dest.clear();
    dest.owner = src.owner;
    if (src.value.getType() <= ::Variable::STRING) {
        dest.value = src.value;
        return;
    }
    // An object is copied with its own interpreter's hooks in place, not the current one's. They
    // have to be set before the assignment and stay until the function returns.
    HooksOf hooks(src.getLiveOwner());
    dest.value = src.value;
}

::Interpreter *currentInterpreter(const char *function) {
    ::Interpreter *interpreter = ::Interpreter::get();
    // The name passed in is that of the public method, so the message reads, for instance,
    // "Velorin::Variable::setXml(): interpreter is NULL". getObject() and isObject() drop the
    // result and call this just for the check.
    if (interpreter == nullptr)
        script_error("Velorin::Variable::%s(): interpreter is NULL\n", function);
    return interpreter;
}

// The six exported families that a value carries, by their fixed ids.
enum Family { XML, GUI, NODE, IMAGE, STREAM, CONTROLS, NUM_FAMILIES };

// Indexed by Family, so the order must follow the enum: the position at which familyOf() finds a
// name is the family number it returns.
const char *const FAMILY_NAMES[NUM_FAMILIES] = {"Xml", "Gui", "Node", "Image", "Stream",
                                                "Controls"};

// The match is exact and case-sensitive: "Node" gives 2, "node" gives -1. A null name fails the
// test on each turn and also ends as -1.
int familyOf(const char *class_name) {
    for (int i = 0; i < NUM_FAMILIES; i++) {
        if (class_name != nullptr && strcmp(class_name, FAMILY_NAMES[i]) == 0)
            return i;
    }
    return -1;
}

// Relies on the six exported ids being consecutive from XML_TYPE_ID in the order of Family: an id
// of XML_TYPE_ID + 3 gives IMAGE, while XML_TYPE_ID + 6 or an id below the first gives -1. The
// name in the type plays no part.
int familyOf(const TypeInfo &type) {
    int family = type.id - Variable::XML_TYPE_ID;
    return family >= 0 && family < NUM_FAMILIES ? family : -1;
}

// CONTROLS has no case and takes the last return, as would any other number, -1 included. Callers
// therefore sort out -1 first, and a new family needs its own case here, in unwrap() and in
// wrap().
const ::TypeInfo &engineType(int family) {
    switch (family) {
    case XML:
        return typeInfo<::Xml *>();
    case GUI:
        return typeInfo<::Gui *>();
    case NODE:
        return typeInfo<::Node *>();
    case IMAGE:
        return typeInfo<::Image *>();
    case STREAM:
        return typeInfo<::Stream *>();
    }
    return typeInfo<::Controls *>();
}

// The engine object behind a handle of the family (given as the family's public pointer).
void *unwrap(int family, void *handle) {
    // The pointer arrives as void *, so each cast must name exactly the type it had before: a cast
    // from void * adjusts nothing. That is why callers pass the family's public pointer and not
    // one to a base or an implementation.
    switch (family) {
    case XML:
        return XmlHandles::getEngine(static_cast<Velorin::Xml *>(handle));
    case GUI:
        return GuiInterface::get(static_cast<Velorin::Gui *>(handle));
    case NODE:
        return NodeInterface::getEngineNode(static_cast<Velorin::Node *>(handle));
    case IMAGE:
        return ImageInterface::get(static_cast<Velorin::Image *>(handle));
    case STREAM:
        return StreamInterface::get(static_cast<Velorin::Stream *>(handle));
    }
    return ControlsInterface::get(static_cast<Velorin::Controls *>(handle));
}

// A new handle of the family over the engine object (the family's public pointer), null for null.
void *wrap(int family, void *object) {
    // The reverse of unwrap(). Each branch returns the public pointer type as void *, which
    // getFamily() casts straight back to the same type.
    switch (family) {
    case XML:
        return XmlHandles::wrapEngine(static_cast<::Xml *>(object));
    case GUI:
        return GuiInterface::wrap(static_cast<::Gui *>(object));
    case NODE:
        return NodeInterface::wrapNode(static_cast<::Node *>(object));
    case IMAGE:
        return ImageInterface::wrap(static_cast<::Image *>(object));
    case STREAM:
        return StreamInterface::wrap(static_cast<::Stream *>(object));
    }
    return ControlsInterface::wrap(static_cast<::Controls *>(object));
}

// Shared path of the set methods for objects. A known family wins over the type and the name: its
// handle is unwrapped, so scripts see the engine object and not the exported handle. Otherwise the
// pointer is stored as given, under the type if there is one, else under the class name.
void setObject(const Variable &v, const char *function, int family, const char *class_name,
               const ::TypeInfo *type, void *object, int append, int manage) {
    ::Interpreter *interpreter = currentInterpreter(function);
    // The current interpreter has been checked by now, so a missing one is reported before the old
    // value is touched.
    OwnedValue &value = ownedOf(v);
    value.clear();
    // The owner is recorded with the object because later reads go through readerOf(), and
    // toScript() compares it to decide whether the object must be handed over.
    value.owner = interpreter;
    HooksOf hooks(interpreter);
    if (family != -1)
        value.value.setExternClassObject(engineType(family), unwrap(family, object), append,
                                         manage);
    else if (type != nullptr)
        value.value.setExternClassObject(*type, object, append, manage);
    else
        value.value.setExternClassObject(class_name, object, append, manage);
}

// Reads through the interpreter that owns the value, which need not be the current one, though a
// current one is required as well. For a family, the type argument is ignored in favour of
// engineType().
void *getObject(const Variable &v, const char *function, int family, const ::TypeInfo &type) {
    currentInterpreter(function);
    OwnedValue &value = ownedOf(v);
    HooksOf hooks(readerOf(value));
    // Outside the six families the bound pointer goes back exactly as setObject() stored it.
    if (family == -1)
        return value.value.getExternClassObject(type);
    // A family's value holds the engine object, so each successful call wraps it in another
    // handle. Two calls on one value need not return equal handle pointers.
    void *object = value.value.getExternClassObject(engineType(family));
    return object != nullptr ? wrap(family, object) : nullptr;
}

// Answers 0, without an error, for a value that is not an extern object or whose interpreter is
// gone; a missing current interpreter is still reported.
int isObject(const Variable &v, const char *function, int family) {
    currentInterpreter(function);
    OwnedValue &value = ownedOf(v);
    ::Interpreter *reader = readerOf(value);
    if (value.value.getType() != ::Variable::EXTERN_CLASS || reader == nullptr)
        return 0;
    // The class is looked up in the owner's registry, as the class id is taken from a value that
    // belongs to that interpreter. An id with no registered class counts as no match.
    ExternClassBase *registry = reader->getExternClass(value.value.getClassId());
    return registry != nullptr && registry->is_type(engineType(family));
}

// The static_cast is valid because wrap() returned this same public type as void *, so Type and
// family must always be passed as a matching pair. A null object becomes a Ptr over null.
template <class Type>
Ptr<Type> getFamily(const Variable &v, const char *function, int family) {
    return Ptr<Type>(static_cast<Type *>(getObject(v, function, family, engineType(family))));
}

// Applies the engine's in-place operator to a copy, which leaves both operands unchanged: for 7 -
// 2 the copy starts as 7, sub() turns it into 5, and left still holds 7. The left operand alone
// chooses the hooks and the owner of the result.
template <void (::Variable::*OPERATOR)(const ::Variable &)>
Variable arithmetic(const Variable &left, const Variable &right) {
    OwnedValue &a = ownedOf(left);
    ::Interpreter *reader = readerOf(a);
    // Set before the copy below, since the left value may be an object whose copying already needs
    // its interpreter's hooks.
    HooksOf hooks(reader);
    ::Variable result(a.value);
    (result.*OPERATOR)(ownedOf(right).value);
    // The engine result is moved into an exported value under the same interpreter whose hooks
    // computed it.
    Variable ret;
    fromScript(ret, reader, result);
    return ret;
}

// As in arithmetic(), the left operand decides which hooks are used, so swapping the operands can
// change the interpreter that does the comparing.
template <int (::Variable::*COMPARISON)(const ::Variable &) const>
int comparison(const Variable &left, const Variable &right) {
    OwnedValue &a = ownedOf(left);
    HooksOf hooks(readerOf(a));
    return (a.value.*COMPARISON)(ownedOf(right).value);
}

// Made by the engine's start, emptied with every engine interpreter, freed at its shutdown.
Variable *export_result = nullptr;
// Lives and dies with export_result, so a null test of that one pointer stands for both.
Variable *export_arguments = nullptr;

// Nulling both pointers lets a later exportResult() or exportArgument() build a fresh set, and
// makeExportValues() then registers the shutdown step again.
void freeExportValues() {
    delete export_result;
    delete[] export_arguments;
    export_result = nullptr;
    export_arguments = nullptr;
    InterfaceShutdown::set(ShutdownStep::VALUES, nullptr);
}

// Can be called repeatedly: existing values are kept, so references already handed out stay good,
// while the shutdown step is registered on each call.
void makeExportValues() {
    if (export_result == nullptr) {
        export_result = new Variable();
        export_arguments = new Variable[NUM_EXPORT_ARGUMENTS];
    }
    InterfaceShutdown::set(ShutdownStep::VALUES, &freeExportValues);
}

// Installs the start hook from the constructor of a static object, so it happens during static
// initialization without an explicit call.
struct InstallValueHooks {
    InstallValueHooks() { export_hooks.start = &makeExportValues; }
} install_value_hooks;

} // namespace

// Built on first use, so a Variable of static storage in another file can be constructed before
// this file's own statics. Each block is sized and aligned for one OwnedValue.
VariablePool &variablePool() {
    // Never destroyed: values of static storage may go after it would have.
    static VariablePool *pool = new VariablePool(sizeof(OwnedValue), alignof(OwnedValue));
    return *pool;
}

// The handle is const, yet its value is overwritten: const covers the handle's pointer and not the
// value behind it.
void fromScript(const Variable &handle, ::Interpreter *interpreter, const ::Variable &value) {
    ownedOf(handle).copy(interpreter, value);
}

// Plain values, and objects the target interpreter already owns, are assigned directly. An object
// of another interpreter has to be handed over first.
void toScript(::Variable &dest, ::Interpreter *interpreter, const Variable &handle,
              const char *function) {
    OwnedValue &value = ownedOf(handle);
    if (value.value.getType() <= ::Variable::STRING || value.owner == interpreter) {
        HooksOf hooks(interpreter);
        dest = value.value;
        return;
    }
    // The handover is done on a local copy, so the caller's handle keeps its value and its owner.
    // The function name is passed on to handTo().
    OwnedValue copy;
    copyValue(copy, value);
    copy.handTo(interpreter, function);
    HooksOf hooks(interpreter);
    dest = copy.value;
}

// Made here when no engine start made them (an application's own use before the engine's).
Variable &exportResult() {
    if (export_result == nullptr)
        makeExportValues();
    return *export_result;
}

// The index is used as it comes: num must be from 0 to NUM_EXPORT_ARGUMENTS - 1.
Variable &exportArgument(int num) {
    if (export_result == nullptr)
        makeExportValues();
    return export_arguments[num];
}

// Overwriting with 0 drops any object references while the handles themselves stay in place, so
// references from exportResult() and exportArgument() remain usable. Before the values exist there
// is nothing to do.
void resetExportValues() {
    if (export_result == nullptr)
        return;
    export_result->setInt(0);
    for (int i = 0; i < NUM_EXPORT_ARGUMENTS; i++)
        export_arguments[i].setInt(0);
}

// Every other constructor delegates here, so a value already stands behind ownedOf() when its
// setter or copyValue() runs.
Variable::Variable() : variable(newValue()) {}

Variable::Variable(const Variable &v) : Variable() {
    copyValue(ownedOf(*this), ownedOf(v));
}

Variable::Variable(int v) : Variable() {
    setInt(v);
}

Variable::Variable(long long v) : Variable() {
    setLong(v);
}

Variable::Variable(float v) : Variable() {
    setFloat(v);
}

Variable::Variable(double v) : Variable() {
    setDouble(v);
}

Variable::Variable(const vec3 &v) : Variable() {
    setVec3(v);
}

Variable::Variable(const vec4 &v) : Variable() {
    setVec4(v);
}

Variable::Variable(const dvec3 &v) : Variable() {
    setDVec3(v);
}

Variable::Variable(const dvec4 &v) : Variable() {
    setDVec4(v);
}

Variable::Variable(const ivec3 &v) : Variable() {
    setIVec3(v);
}

Variable::Variable(const ivec4 &v) : Variable() {
    setIVec4(v);
}

Variable::Variable(const mat4 &v) : Variable() {
    setMat4(v);
}

Variable::Variable(const dmat4 &v) : Variable() {
    setDMat4(v);
}

Variable::Variable(const quat &v) : Variable() {
    setQuat(v);
}

Variable::Variable(const char *v) : Variable() {
    setString(v);
}

// The value is made by the delegated constructor, so a failing setter leaves it to the
// destructor.
Variable::Variable(const char *class_name, void *object, int append, int manage) : Variable() {
    setExternClassObject(class_name, object, append, manage);
}

Variable::Variable(const TypeInfo &type, void *object, int append, int manage) : Variable() {
    setExternClassObject(type, object, append, manage);
}

Variable::~Variable() {
    deleteValue(variable);
}

Variable &Variable::operator=(const Variable &v) {
    copyValue(ownedOf(*this), ownedOf(v));
    return *this;
}

void Variable::set(const Variable &v) {
    copyValue(ownedOf(*this), ownedOf(v));
}

// Returns this handle itself and not a copy, so later changes show through the reference.
const Variable &Variable::get() const {
    return *this;
}

int Variable::getType() const {
    return ownedOf(*this).value.getType();
}

// Each setter gives back the object reference held first; each getter converts as the script
// language does or throws its message.
void Variable::setInt(int v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setInt(v);
}

int Variable::getInt() const {
    return ownedOf(*this).value.getIntSafe();
}

// The is methods for plain types compare the stored type exactly and do not ask whether a
// conversion would work: a value set by setLong(5) gives isLong() 1 and isInt() 0.
int Variable::isInt() const {
    return getType() == ::Variable::INT;
}

void Variable::setLong(long long v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setLong(v);
}

long long Variable::getLong() const {
    return ownedOf(*this).value.getLongSafe();
}

int Variable::isLong() const {
    return getType() == ::Variable::LONG;
}

void Variable::setFloat(float v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setFloat(v);
}

float Variable::getFloat() const {
    return ownedOf(*this).value.getFloatSafe();
}

int Variable::isFloat() const {
    return getType() == ::Variable::FLOAT;
}

void Variable::setDouble(double v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setDouble(v);
}

double Variable::getDouble() const {
    return ownedOf(*this).value.getDoubleSafe();
}

int Variable::isDouble() const {
    return getType() == ::Variable::DOUBLE;
}

void Variable::setVec3(const vec3 &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setVec3(engineOf(v));
}

// A view of what getVec3Safe() returns and not a copy, as with the other vector, matrix and
// quaternion getters. Copy the result out before this handle is set again or destroyed.
const vec3 & Variable::getVec3() const {
    return exportedView<vec3>(ownedOf(*this).value.getVec3Safe());
}

int Variable::isVec3() const {
    return getType() == ::Variable::VEC3;
}

void Variable::setVec4(const vec4 &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setVec4(engineOf(v));
}

const vec4 & Variable::getVec4() const {
    return exportedView<vec4>(ownedOf(*this).value.getVec4Safe());
}

int Variable::isVec4() const {
    return getType() == ::Variable::VEC4;
}

void Variable::setDVec3(const dvec3 &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setDVec3(engineOf(v));
}

const dvec3 & Variable::getDVec3() const {
    return exportedView<dvec3>(ownedOf(*this).value.getDVec3Safe());
}

int Variable::isDVec3() const {
    return getType() == ::Variable::DVEC3;
}

void Variable::setDVec4(const dvec4 &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    // Built component by component, so storing needs no common layout of the two types; reading
    // back through exportedView() still does.
    value.value.setDVec4(::dvec4(v.x, v.y, v.z, v.w));
}

const dvec4 & Variable::getDVec4() const {
    return exportedView<dvec4>(ownedOf(*this).value.getDVec4Safe());
}

int Variable::isDVec4() const {
    return getType() == ::Variable::DVEC4;
}

void Variable::setIVec3(const ivec3 &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setIVec3(::ivec3(v.x, v.y, v.z));
}

const ivec3 & Variable::getIVec3() const {
    return exportedView<ivec3>(ownedOf(*this).value.getIVec3Safe());
}

int Variable::isIVec3() const {
    return getType() == ::Variable::IVEC3;
}

void Variable::setIVec4(const ivec4 &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setIVec4(::ivec4(v.x, v.y, v.z, v.w));
}

const ivec4 & Variable::getIVec4() const {
    return exportedView<ivec4>(ownedOf(*this).value.getIVec4Safe());
}

int Variable::isIVec4() const {
    return getType() == ::Variable::IVEC4;
}

void Variable::setMat4(const mat4 &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setMat4(engineOf(v));
}

const mat4 & Variable::getMat4() const {
    return exportedView<mat4>(ownedOf(*this).value.getMat4Safe());
}

int Variable::isMat4() const {
    return getType() == ::Variable::MAT4;
}

void Variable::setDMat4(const dmat4 &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setDMat4(engineOf(v));
}

const dmat4 & Variable::getDMat4() const {
    return exportedView<dmat4>(ownedOf(*this).value.getDMat4Safe());
}

int Variable::isDMat4() const {
    return getType() == ::Variable::DMAT4;
}

void Variable::setQuat(const quat &v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setQuat(engineOf(v));
}

const quat & Variable::getQuat() const {
    return exportedView<quat>(ownedOf(*this).value.getQuatSafe());
}

int Variable::isQuat() const {
    return getType() == ::Variable::QUAT;
}

void Variable::setString(const char *v) {
    OwnedValue &value = ownedOf(*this);
    value.clear();
    value.value.setString(v);
}

// The pointer comes from the engine value, with no copy made here, so it should not be kept past
// the next change of this handle.
const char * Variable::getString() const {
    return ownedOf(*this).value.getStringSafe();
}

int Variable::isString() const {
    return getType() == ::Variable::STRING;
}

int Variable::isUserClass() const {
    return getType() == ::Variable::USER_CLASS;
}

int Variable::isExternClass() const {
    return getType() == ::Variable::EXTERN_CLASS;
}

void Variable::setExternClassObject(const char *class_name, void *object, int append,
                                    int manage) {
    // For one of the six family names, object must be the exported handle, since setObject()
    // unwraps it. For another name it is stored untouched, and the null type makes setObject()
    // register it by name.
    setObject(*this, "setExternClassObject", familyOf(class_name), class_name, nullptr, object,
              append, manage);
}

void Variable::setExternClassObject(const TypeInfo &type, void *object, int append, int manage) {
    ::TypeInfo engine{type.id, type.name};
    // The id alone selects the family. The engine type is a local whose address is valid just for
    // this call.
    setObject(*this, "setExternClassObject", familyOf(type), type.name, &engine, object, append,
              manage);
}

void *Variable::getExternClassObject(const TypeInfo &type) const {
    int family = familyOf(type);
    ::TypeInfo engine{type.id, type.name};
    // For a family id the returned void * is an exported handle, to be cast to that family's
    // public type; for another id it is the pointer that was bound.
    return getObject(*this, "getExternClassObject", family,
                     family != -1 ? engineType(family) : engine);
}

TypeInfo Variable::getExternClassType() const {
    currentInterpreter("getExternClassType");
    OwnedValue &value = ownedOf(*this);
    HooksOf hooks(readerOf(value));
    const ::TypeInfo &type = value.value.getExternClassType();
    // The id and the name pointer are copied out before hooks is destroyed at the end of the
    // function.
    return TypeInfo{type.id, type.name};
}

void Variable::setXml(const Ptr<Xml> &xml, int append, int manage) {
    // The name and type stay null because setObject() does not look at them once the family is
    // known. The other family setters do the same.
    setObject(*this, "setXml", XML, nullptr, nullptr, xml.get(), append, manage);
}

Ptr<Xml> Variable::getXml() const {
    return getFamily<Xml>(*this, "getXml", XML);
}

int Variable::isXml() const {
    return isObject(*this, "isXml", XML);
}

void Variable::setGui(const Ptr<Gui> &gui, int append, int manage) {
    setObject(*this, "setGui", GUI, nullptr, nullptr, gui.get(), append, manage);
}

Ptr<Gui> Variable::getGui() const {
    return getFamily<Gui>(*this, "getGui", GUI);
}

int Variable::isGui() const {
    return isObject(*this, "isGui", GUI);
}

void Variable::setNode(const Ptr<Node> &node, int append, int manage) {
    setObject(*this, "setNode", NODE, nullptr, nullptr, node.get(), append, manage);
}

Ptr<Node> Variable::getNode() const {
    return getFamily<Node>(*this, "getNode", NODE);
}

int Variable::isNode() const {
    return isObject(*this, "isNode", NODE);
}

void Variable::setImage(const Ptr<Image> &image, int append, int manage) {
    setObject(*this, "setImage", IMAGE, nullptr, nullptr, image.get(), append, manage);
}

Ptr<Image> Variable::getImage() const {
    return getFamily<Image>(*this, "getImage", IMAGE);
}

int Variable::isImage() const {
    return isObject(*this, "isImage", IMAGE);
}

void Variable::setStream(const Ptr<Stream> &stream, int append, int manage) {
    setObject(*this, "setStream", STREAM, nullptr, nullptr, stream.get(), append, manage);
}

Ptr<Stream> Variable::getStream() const {
    return getFamily<Stream>(*this, "getStream", STREAM);
}

int Variable::isStream() const {
    return isObject(*this, "isStream", STREAM);
}

void Variable::setControls(const Ptr<Controls> &controls, int append, int manage) {
    setObject(*this, "setControls", CONTROLS, nullptr, nullptr, controls.get(), append, manage);
}

Ptr<Controls> Variable::getControls() const {
    return getFamily<Controls>(*this, "getControls", CONTROLS);
}

int Variable::isControls() const {
    return isObject(*this, "isControls", CONTROLS);
}

// Unlike the object getters, this asks for no current interpreter, so it also works for plain
// values when none is running, with readerOf() returning null.
String Variable::getTypeName() const {
    OwnedValue &value = ownedOf(*this);
    HooksOf hooks(readerOf(value));
    ::String name;
    value.value.getTypeName(name);
    return String(name.get());
}

String Variable::getTypeInfo() const {
    OwnedValue &value = ownedOf(*this);
    HooksOf hooks(readerOf(value));
    ::String info;
    value.value.getTypeInfo(info);
    return String(info.get());
}

int Variable::operator==(const Variable &v) const {
    return comparison<&::Variable::operator== >(*this, v);
}

int Variable::operator!=(const Variable &v) const {
    return comparison<&::Variable::operator!= >(*this, v);
}

int Variable::operator<=(const Variable &v) const {
    return comparison<&::Variable::operator<= >(*this, v);
}

int Variable::operator>=(const Variable &v) const {
    return comparison<&::Variable::operator>= >(*this, v);
}

int Variable::operator<(const Variable &v) const {
    return comparison<&::Variable::operator< >(*this, v);
}

int Variable::operator>(const Variable &v) const {
    return comparison<&::Variable::operator> >(*this, v);
}

// Being an overloaded operator, this does not short-circuit: both operands are evaluated before
// the call, even when the left one is false. The same holds for operator|| below.
int Variable::operator&&(const Variable &v) const {
    return comparison<&::Variable::operator&& >(*this, v);
}

int Variable::operator||(const Variable &v) const {
    return comparison<&::Variable::operator|| >(*this, v);
}

Variable Variable::operator*(const Variable &v) const {
    return arithmetic<&::Variable::mul>(*this, v);
}

Variable Variable::operator/(const Variable &v) const {
    return arithmetic<&::Variable::div>(*this, v);
}

Variable Variable::operator%(const Variable &v) const {
    return arithmetic<&::Variable::mod>(*this, v);
}

Variable Variable::operator+(const Variable &v) const {
    return arithmetic<&::Variable::add>(*this, v);
}

Variable Variable::operator-(const Variable &v) const {
    return arithmetic<&::Variable::sub>(*this, v);
}

Variable Variable::operator<<(const Variable &v) const {
    return arithmetic<&::Variable::shl>(*this, v);
}

Variable Variable::operator>>(const Variable &v) const {
    return arithmetic<&::Variable::shr>(*this, v);
}

// C++ precedence still applies to the overloads: a & b == c groups as a & (b == c), so bitwise
// expressions need their own parentheses. This goes for | and ^ too.
Variable Variable::operator&(const Variable &v) const {
    return arithmetic<&::Variable::band>(*this, v);
}

Variable Variable::operator|(const Variable &v) const {
    return arithmetic<&::Variable::bor>(*this, v);
}

Variable Variable::operator^(const Variable &v) const {
    return arithmetic<&::Variable::bxor>(*this, v);
}

} // namespace Velorin

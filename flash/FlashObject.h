/* FlashObject: the base of every ActionScript object of a movie.
 *
 * An object has a type (the class codes below), belongs to one movie and carries a reference
 * to itself whose counter starts at 0 (flash/FlashRef.h): it lives while references made from
 * it exist, and the last one released deletes it. Every object of a movie is linked into the
 * movie's object list, right after its head (the root clip's object), so that clearing the
 * movie can clear them all and break the reference cycles they form.
 *
 * An object may script one placed instance (FlashInstance): attaching it makes the instance
 * refer to the object and pushes the object's overrides (matrix, name, alpha, visibility) into
 * the instance. The renderer records the object's global transform every frame.
 *
 * Members are ordered by the bytes of their names. Names that begin with '_' and name a display
 * property ("_x", "_alpha"...; matched after lower-casing) read and write the placed instance's
 * properties through getProperty and setProperty by their index; writes of the matrix, name,
 * alpha and visibility become overrides, kept by the object and pushed into its instance. Reads
 * look at the object's accessors (addProperty), "_parent", its own members, one prototype level,
 * its children, then dotted paths. Prototype walks stop after MAX_PROTOTYPES links or at an
 * object met before, so a cycle a script makes ends.
 *
 * Native functions come from a table (flash/FlashFunction.h) that the object's kind decides: all
 * plain objects share one, holding "addProperty" and "registerClass".
 *
 * Rules of use:
 * - Hand out references with getSelf() or FlashRef(object); never delete an object that a
 *   reference was made to.
 * - getText is the object's string form, which script values show ("object 0x..." without an
 *   instance, the dotted path "_level0.a.b" with one).
 * - clear empties what the object holds (overrides, members, prototype, accessors); the movie
 *   clears every object of its list before it deletes anything.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "flash/FlashRef.h"
#include "math/Mat4.h"

#include <memory>
#include <utility>

class Flash;
class FlashActionList;
class FlashCharacter;
class FlashContext;
class FlashFunctionBase;
class FlashInstance;
class FlashNatives;
class FlashVariable;
struct FlashMatrix;

class FlashObject {
public:
    // Object types: the class of an object.
    enum {
        TYPE_KEY = 0,
        TYPE_MATH,
        TYPE_DATE,
        TYPE_EDIT,
        TYPE_MOUSE,
        TYPE_STAGE,
        TYPE_ARRAY,
        TYPE_COLOR,
        TYPE_NUMBER,
        TYPE_STRING,
        TYPE_BUTTON,
        TYPE_SPRITE,
        TYPE_ENGINE,
        TYPE_FUNCTION,
        TYPE_OBJECT,
    };

    // Overrides set through script properties.
    enum {
        OVERRIDE_MATRIX = 0x01,
        OVERRIDE_NAME = 0x02,
        OVERRIDE_ALPHA = 0x04,
        OVERRIDE_VISIBLE = 0x08,
    };

    // Display properties by index (GetProperty and SetProperty, and the "_" member names).
    enum {
        PROPERTY_X = 0,
        PROPERTY_Y,
        PROPERTY_XSCALE,
        PROPERTY_YSCALE,
        PROPERTY_CURRENTFRAME,
        PROPERTY_TOTALFRAMES,
        PROPERTY_ALPHA,
        PROPERTY_VISIBLE,
        PROPERTY_WIDTH,
        PROPERTY_HEIGHT,
        PROPERTY_ROTATION,
        PROPERTY_TARGET,
        PROPERTY_FRAMESLOADED,
        PROPERTY_NAME,
        PROPERTY_XMOUSE = 20,
        PROPERTY_YMOUSE,
    };

    // The longest prototype chain a walk follows.
    static constexpr int MAX_PROTOTYPES = 256;

    // A plain object of the movie.
    explicit FlashObject(Flash *movie);
    virtual ~FlashObject();
    FlashObject(const FlashObject &) = delete;
    FlashObject &operator=(const FlashObject &) = delete;

    virtual void clear();
    // The context that runs this object's scripts: its display parent's (none without one).
    virtual FlashContext *getContext();
    virtual StringStack<256> getText() const;
    // The child object of that name: none for the base.
    virtual FlashRef<FlashObject> getChild(const char *name);
    // 1 when set (the answer of the property write for property names).
    virtual int setMember(const char *name, const FlashVariable &value);
    // 1 when found; the result is undefined otherwise.
    virtual int getMember(const char *name, FlashVariable &result);
    virtual int setProperty(int index, const FlashVariable &value);
    virtual int getProperty(int index, FlashVariable &result);

    // The index of a property name (lower-cased first), -1 for other names.
    static int findProperty(const char *name);

    // Own members.
    int isMember(const char *name) const;
    // 1 when a member was removed.
    int removeMember(const char *name);
    // The member names in their order.
    void getMemberNames(Vector<String> &names) const;

    const FlashRef<FlashObject> &getPrototype() const { return prototype; }
    // The member "prototype" and the prototype link both become the object.
    void setPrototype(const FlashRef<FlashObject> &object);
    // Whether the object is met walking the prototypes from this object's prototype.
    int isPrototypeAncestor(const FlashObject *object) const;
    // The first object up the chain from this object's prototype that the test accepts, or
    // null. Every walk of the chain goes through here: it stops after MAX_PROTOTYPES links or
    // at an object met before.
    template <class Test>
    FlashObject *findPrototype(Test test) const;

    // The getter or setter of a name: the object's own, else its prototype's.
    FlashRef<FlashActionList> getGetter(const char *name) const;
    FlashRef<FlashActionList> getSetter(const char *name) const;
    // 0 when the name has an accessor already.
    int addAccessor(const char *name, const FlashRef<FlashActionList> &getter,
                    const FlashRef<FlashActionList> &setter);

    // The name override, the instance's name or "".
    StringStack<256> getName() const;
    // "/" for the root clip, "/a/b" below it, "." without an instance.
    StringStack<256> getTarget() const;
    // The movie's character of the instance, or null.
    FlashCharacter *getCharacter() const;
    // The matrix override, made from the instance's matrix on first use.
    FlashMatrix &getMatrix();

    // Calls the native of that name with this object; without one, logs and gives undefined.
    FlashVariable &runFunction(FlashVariable &result, const char *name, FlashContext *context,
                               const Vector<FlashVariable> &arguments);
    FlashVariable &runFunction(FlashVariable &result, const char *name, FlashContext *context);
    FlashVariable &runFunction(FlashVariable &result, const char *name, FlashContext *context,
                               const FlashVariable &argument);
    // Inserts or replaces a native of the object's table (which owns the adapter).
    void addFunction(const char *name, FlashFunctionBase *function);
    FlashNatives *getNatives() const { return natives; }

    int getType() const { return type; }
    Flash *getMovie() const { return movie; }
    FlashRef<FlashObject> getSelf() const { return self; }

    // The movie's object list.
    FlashObject *getPrev() const { return prev; }
    FlashObject *getNext() const { return next; }

    // The placed instance this object scripts (none: null).
    FlashInstance *getInstance() const { return instance; }
    void attachInstance(FlashInstance *instance);
    // The object of the instance's parent, empty without an instance.
    FlashRef<FlashObject> getParent() const;

    int getOverrides() const { return overrides; }

    void setGlobalTransform(const mat4 &transform);
    // The identity until the renderer records one.
    const mat4 &getGlobalTransform() const;

protected:
    FlashObject(int type, Flash *movie);
    // The table this object's kind uses (the kind keeps it alive).
    void setNatives(FlashNatives *table) { natives = table; }

private:
    using Accessor = std::pair<FlashRef<FlashActionList>, FlashRef<FlashActionList>>;

    void link();
    void unlink();
    // The matrix, name, alpha and visibility the object gives its instance.
    void pushOverrides();
    int readMatrixProperty(int index, FlashVariable &result);
    void writeMatrixProperty(int index, double value);
    // The names of the instances from below the root clip down to this one.
    int getPath(Vector<String> &names) const;
    int runAccessor(const FlashRef<FlashActionList> &actions, FlashVariable &result,
                    const FlashVariable *argument);

    int type;
    Flash *movie;
    FlashObject *prev = nullptr;
    FlashObject *next = nullptr;
    FlashRef<FlashObject> self;
    FlashInstance *instance = nullptr;
    int overrides = 0;
    std::unique_ptr<FlashMatrix> matrix;
    std::unique_ptr<String> name;
    int alpha = 255;
    int visible = 1;
    std::unique_ptr<mat4> transform;
    FlashRef<FlashObject> prototype;
    Map<String, FlashVariable> members;
    Map<String, Accessor> accessors;
    FlashNatives *natives = nullptr;
};

template <class Test>
FlashObject *FlashObject::findPrototype(Test test) const {
    const FlashObject *met[MAX_PROTOTYPES];
    int count = 0;
    for (FlashObject *link = prototype.get(); link != nullptr && count < MAX_PROTOTYPES;
         link = link->prototype.get()) {
        for (int i = 0; i < count; i++) {
            if (met[i] == link)
                return nullptr;
        }
        if (test(link))
            return link;
        met[count++] = link;
    }
    return nullptr;
}

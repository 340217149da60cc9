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
 * Rules of use:
 * - Hand out references with getSelf() or FlashRef(object); never delete an object that a
 *   reference was made to.
 * - getText is the object's string form, which script values show ("object 0x...").
 * - Members and the prototype are the object's own; a prototype chain that loops (a script may
 *   make one) is walked only until an object comes round again, and at most MAX_PROTOTYPES
 *   links: every walk of the chain goes through walkPrototypes.
 * - clear empties what the object holds (its overrides); the movie clears every object of
 *   its list before it deletes anything.
 */

#pragma once

#include "corelib/String.h"
#include "flash/FlashRef.h"
#include "math/Mat4.h"

#include <memory>

class Flash;
class FlashCharacter;
class FlashContext;
class FlashInstance;
class FlashVariable;
struct FlashMatrix;
struct FlashObjectMembers;
template <class Type>
class Vector;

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

    // A plain object of the movie.
    explicit FlashObject(Flash *movie);
    virtual ~FlashObject();
    FlashObject(const FlashObject &) = delete;
    FlashObject &operator=(const FlashObject &) = delete;

    // The deepest prototype chain a walk follows.
    static constexpr int MAX_PROTOTYPES = 256;
    // The display properties of placed instances, by their SWF index.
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
        PROPERTY_YMOUSE = 21,
    };

    // Empties the overrides, the members (released after they were taken out), the prototype.
    virtual void clear();
    // The context that runs this object's scripts: its display parent's (none without one).
    virtual FlashContext *getContext();
    // "object 0x..." without an instance; with one the dotted path from "_level0".
    virtual StringStack<256> getText() const;
    // A child by name: none here (movie clips have children).
    virtual FlashRef<FlashObject> getChild(const char *name);
    // Names that begin with '_' and name a display property (in any case) go to the property;
    // "prototype" sets the prototype too (empty for a value that is no object); other names
    // are members of their own, case-sensitive. 1, or the property's answer.
    virtual int setMember(const char *name, const FlashVariable &value);
    // Properties, "_parent", own members, then the prototype's own members (through its
    // lookup), children, and "a.b" through the object a names: 1 when found, else undefined
    // and 0.
    virtual int getMember(const char *name, FlashVariable &result);
    // The property of the index: 1, or 0 with an error (without an instance, or an index the
    // object does not serve; a read then leaves undefined).
    virtual int setProperty(int index, const FlashVariable &value);
    virtual int getProperty(int index, FlashVariable &result);
    // The index of a property name, lower case ("_x"); -1 for other names.
    static int getPropertyIndex(const char *name);

    // The member "prototype" and the prototype itself.
    void setPrototype(const FlashRef<FlashObject> &prototype);
    const FlashRef<FlashObject> &getPrototype() const { return prototype; }
    int hasOwnMember(const char *name) const;
    // 1 when a member went.
    int removeMember(const char *name);
    // In the members' order: by the bytes of the names.
    void getMemberNames(Vector<String> &names) const;
    // Whether the object is one of the prototypes above this one (this one not counted).
    int hasPrototype(const FlashObject *object) const;
    // Calls visit(prototype) up the chain from this object's prototype until it answers
    // non-zero (that answer) or the chain ends, after MAX_PROTOTYPES links or at an object met
    // before (a chain that loops): 0.
    template <class Visit>
    int walkPrototypes(Visit &&visit) const;

    // The name override, else the instance's name, else empty.
    StringStack<256> getName() const;
    // The slash path: "/" for the root clip, "/a/b" below it, "." without an instance.
    StringStack<256> getTarget() const;
    // The movie's character of the instance (none without one).
    FlashCharacter *getCharacter() const;
    // The matrix that script writes change: made from the instance's on first use.
    FlashMatrix &getMatrixOverride();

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

private:
    void link();
    void unlink();
    // The instances' names from below the root clip down to this object (at most
    // MAX_PROTOTYPES); 0 when the chain does not reach the root clip.
    int getPath(Vector<String> &names) const;
    const FlashMatrix &getMatrix() const;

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
    std::unique_ptr<FlashObjectMembers> members;
};

template <class Visit>
int FlashObject::walkPrototypes(Visit &&visit) const {
    const FlashObject *seen[MAX_PROTOTYPES];
    int count = 0;
    for (const FlashObject *at = prototype.get(); at && count < MAX_PROTOTYPES;
         at = at->prototype.get()) {
        for (int i = 0; i < count; i++) {
            if (seen[i] == at)
                return 0;
        }
        seen[count++] = at;
        if (int answer = visit(at))
            return answer;
    }
    return 0;
}

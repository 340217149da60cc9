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
 * - clear empties what the object holds (its overrides); the movie clears every object of
 *   its list before it deletes anything.
 */

#pragma once

#include "corelib/String.h"
#include "flash/FlashRef.h"
#include "math/Mat4.h"

#include <memory>

class Flash;
class FlashContext;
class FlashInstance;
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

    // A plain object of the movie.
    explicit FlashObject(Flash *movie);
    virtual ~FlashObject();
    FlashObject(const FlashObject &) = delete;
    FlashObject &operator=(const FlashObject &) = delete;

    virtual void clear();
    // The context that runs this object's scripts: its display parent's (none without one).
    virtual FlashContext *getContext();
    virtual StringStack<256> getText() const;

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
};

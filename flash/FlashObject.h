/* FlashObject: the base of every ActionScript object of a movie.
 *
 * An object has a type (the class codes below), belongs to one movie and carries a reference
 * to itself whose counter starts at 0 (flash/FlashRef.h): it lives while references made from
 * it exist, and the last one released deletes it.
 *
 * Rules of use:
 * - Hand out references with getSelf() or FlashRef(object); never delete an object that a
 *   reference was made to.
 * - getText is the object's string form, which script values show ("object 0x...").
 */

#pragma once

#include "corelib/String.h"
#include "flash/FlashRef.h"

class Flash;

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

    // A plain object of the movie.
    explicit FlashObject(Flash *movie);
    virtual ~FlashObject();
    FlashObject(const FlashObject &) = delete;
    FlashObject &operator=(const FlashObject &) = delete;

    virtual StringStack<256> getText() const;

    int getType() const { return type; }
    Flash *getMovie() const { return movie; }
    FlashRef<FlashObject> getSelf() const { return self; }

protected:
    FlashObject(int type, Flash *movie);

private:
    int type;
    Flash *movie;
    FlashRef<FlashObject> self;
};

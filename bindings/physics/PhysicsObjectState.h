/* The state pair of the bodies, shapes and joints that scripts construct: the physics script
 * module's persistence functions for those tables (a physical node keeps the generic pair).
 *
 * A script's object may also be written whole by the object that holds it: a body by its
 * object, a shape by its body, a joint by the second of its two bodies, and the world's own
 * objects by the editor, all of which a world state restores before the script's tables (whose
 * order is nodes, objects, bodies, shapes, joints). Made again there, the object takes its
 * identifier back; a second copy made from the script's record could not have it and would
 * fail the whole restore. So a record names its object by identifier first: when an object of
 * the table's class holds that identifier by the time the record is read, the script owns that
 * one again and the copy in the record is passed over; otherwise the record makes the object.
 *
 * The record: int32 id, int32 size, the object's own state of that size (its virtual
 * saveState), then its links: nothing for a body; for a shape its body's reference
 * (Body::saveBodyPointer) and its local transform on it (16 float32, the identity without a
 * body); for a joint the references of body0 and body1. An object the record makes takes its
 * links from them (a body that is gone is logged by Body::getBody and left out); one found by
 * its identifier came back linked with its holder.
 *
 * Rules of use: the pair of ExternClass<T> for every constructible body, shape and joint class
 * T; failures raise the script errors of ExternClassSaveState and ExternClassRestoreState.
 */

#pragma once

#include "corelib/Buffer.h"
#include "script/ExternClass.h"
#include "script/ScriptError.h"

#include <memory>

class Body;
class Joint;
class Shape;

// The record's frame: 0 after a failed write or a short or damaged record.
int physicsWriteRecord(Stream &stream, int id, const Buffer &own);
int physicsReadRecord(Stream &stream, int &id, Buffer &own);

// The live object of the family with that id, or null (nothing is logged).
Body *physicsFindObject(int id, const Body *);
Shape *physicsFindObject(int id, const Shape *);
Joint *physicsFindObject(int id, const Joint *);

// The links after the record; restore applies them only to an object it made (apply 1).
int physicsSaveLinks(Stream &stream, const Body *body);
int physicsSaveLinks(Stream &stream, const Shape *shape);
int physicsSaveLinks(Stream &stream, const Joint *joint);
int physicsRestoreLinks(Stream &stream, Body *body, int apply);
int physicsRestoreLinks(Stream &stream, Shape *shape, int apply);
int physicsRestoreLinks(Stream &stream, Joint *joint, int apply);

template <class T>
void physicsSaveState(Stream *stream, T *object) {
    Buffer own;
    ExternClassSaveState<T>(&own, object);
    if (!physicsWriteRecord(*stream, object->getID(), own) || !physicsSaveLinks(*stream, object))
        script_error("ExternClassSaveState(): can't save object state\n");
}

template <class T>
T *physicsRestoreState(Stream *stream) {
    Buffer own;
    int id = 0;
    if (!physicsReadRecord(*stream, id, own))
        script_error("ExternClassRestoreState(): can't restore object state\n");
    T *found = dynamic_cast<T *>(physicsFindObject(id, static_cast<const T *>(nullptr)));
    std::unique_ptr<T> made;
    if (found == nullptr)
        made.reset(ExternClassRestoreState<T>(&own));
    T *object = found != nullptr ? found : made.get();
    if (!physicsRestoreLinks(*stream, object, made != nullptr))
        script_error("ExternClassRestoreState(): can't restore object state\n");
    made.release();
    return object;
}

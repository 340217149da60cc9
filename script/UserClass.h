/* UserClass: the run-time side of one class declared in a script, and the objects it owns.
 *
 * A class knows its layout (the member variables and arrays of its class scope, the entry
 * addresses of its functions, the special functions: operators, set, get, save, restore and
 * the destructor), its base class and the methods that override its ancestors' methods. Its
 * objects are records of member storage, counted by the script values that name them. A value
 * names an object by (class id, object id, serial): a freed id is reused with a new serial, so
 * an old value finds no object instead of another one.
 *
 * Member access costs no lookup: entering an object (set_object) points the class scope of the
 * object's class and of every ancestor at the object's storage, so method code reaches members
 * through ordinary scoped ids; leaving (get_object) points them back. Entering pushes one entry
 * per class on the interpreter's object stack, and leaving pops it: enter and leave nest
 * strictly. An object with a base class is a chain of records, one per class: the record of the
 * most derived class names the record of its base part.
 *
 * Rules of use:
 * - A class belongs to the interpreter that was current when it was made. Class ids are the
 *   scoped ids of the class declarations (Interpreter::getUserClass resolves them).
 * - setBase when the class is declared and after a state is restored; init after every compile,
 *   before objects are made.
 * - A new object has count 0: the value that receives it holds the first reference. Objects
 *   whose count falls to 0 join `released`; collectObjects, which the interpreter runs after
 *   each call from the engine, destroys those that were not grabbed again meanwhile. delete in
 *   a script destroys at once, whatever the count.
 * - Grab, release, runDestructor and destructor ignore stale references (an empty slot or
 *   another serial); member access through one is the "object is NULL" script error.
 * - An object of a class whose base is a bound class owns the engine object in its member
 *   "extern" while the interpreter owns it (constructed, not handed back with class_remove):
 *   the object's destruction deletes it and drops the pair from the class's hidden map.
 * - restoreState leaves the values' references as they were saved: the saved counts are the
 *   counts, nothing is grabbed again.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/Map.h"
#include "corelib/ShortVector.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

class NameSpace;
class Stream;

class UserClass : public Allocator<UserClass, 128> {
public:
    // The special functions, by slot: the operators of VariableHooks (0 to 12), set, get, save
    // and restore without and with a stream argument, and the destructor.
    enum {
        SLOT_SET = 13,
        SLOT_GET = 14,
        SLOT_SAVE = 15,
        SLOT_RESTORE = 16,
        SLOT_SAVE_STREAM = 17,
        SLOT_RESTORE_STREAM = 18,
        SLOT_DESTRUCTOR = 19,
        NUM_SLOTS = 20,
    };
    // The deepest chain of base classes an object may have.
    static constexpr int MAX_CHAIN = 64;
    // The constant of a class whose base is a bound class, in its class scope: the scoped id of
    // the hidden map from engine objects to the script objects that wrap them. No script can
    // write the name.
    static constexpr const char *EXTERN_MAP = "#extern_map";

    // What a new member value or member array gets: its type code and class id.
    struct Layout {
        unsigned char type = 0;
        int class_id = -1;
    };

    // One object's part of this class: its member storage and reference count.
    struct ObjectRecord : public Allocator<ObjectRecord, 128> {
        int count = 0;
        int serial = 0;
        int base_id = -1;
        int base_serial = -1;
        unsigned char dying = 0; // its destructors run: a delete from inside does nothing
        ShortVector<Variable> values;
        ShortVector<int> array_ids;
        ShortVector<int> own_array_ids;
        ShortVector<int> functions;
    };

    UserClass();
    virtual ~UserClass();
    UserClass(const UserClass &) = delete;
    UserClass &operator=(const UserClass &) = delete;

    // The name of a slot in messages ("operator+", "__~destructor__").
    static const char *getSlotName(int slot);

    // Layout and linking.
    int getID() const { return id; }
    void setID(int class_id) {
        id = class_id;
        class_scope = nullptr;
    }
    int getBaseID() const { return base_id; }
    UserClass *getBase() const { return base; }
    int isVirtual() const { return is_virtual; }
    void setBase(int base_class_id);
    void init();
    // Whether objects of this class are suitable for class_id: the class itself or an ancestor.
    int isClass(int class_id) const;
    // The function a call of function on an object of this class runs. Inline, as the finds
    // of objects and the counting below: every method call and every copy of a reference to
    // an object passes here.
    int getOverride(int function) const {
        return base == nullptr ? function : findOverride(function);
    }
    int getSlot(int slot) const { return slots[slot]; }
    int getNumObjects() const { return object_table.size(); }
    int getCurrentID() const { return current_id; }
    int getCurrentSerial() const { return current_serial; }
    int getDerived() const { return derived; }

    // Objects.
    void new_object(int &object_id, int &object_serial);
    void grabObject(int object_id, int object_serial) {
        for (UserClass *c = this; c != nullptr; c = c->base) {
            ObjectRecord *record = c->findObject(object_id, object_serial);
            if (record == nullptr) {
                return;
            }
            record->count++;
            object_id = record->base_id;
            object_serial = record->base_serial;
        }
    }
    void releaseObject(int object_id, int object_serial) {
        ObjectRecord *record = findObject(object_id, object_serial);
        if (record == nullptr) {
            return;
        }
        if (base != nullptr || record->count <= 1) {
            releaseParts(record, object_id);
            return;
        }
        record->count--;
    }
    // Destroys the released objects that no value grabbed again; 1 when there were any.
    int collectObjects();
    void runDestructor(int object_id, int object_serial);
    void destructor(int object_id, int object_serial);
    void destroyObjects();
    void clearObjects();
    void runAll(int slot);
    void runAll(int slot, Stream *s);
    // The record of the class_id part of an object, null for a stale reference.
    ObjectRecord *getObjectPointer(int class_id, int object_id, int object_serial);
    // The record of an object of this class, null for a stale reference or an id outside.
    ObjectRecord *findObject(int object_id, int object_serial) const {
        if (object_id < 0 || object_id >= object_table.size()) {
            return nullptr;
        }
        ObjectRecord *record = object_table[object_id];
        return record != nullptr && record->serial == object_serial ? record : nullptr;
    }

    // The current object (the machine's SET_OBJECT and END_OBJECT).
    void set_object(int object_id, int object_serial);
    void get_object(int object_id, int object_serial);
    // Gives the class back what one entry of the object stack recorded (never throws).
    void leave(const Interpreter::ObjectRecord &entry) noexcept;

    // Members of an object that need not be current, as the named class's part.
    void pushVariable(int class_id, int object_id, int object_serial, int index);
    void pushVariableElement(int class_id, int object_id, int object_serial, int index,
                             const Variable &element);
    void pushVariableSwizzle(int class_id, int object_id, int object_serial, int index,
                             int swizzle);
    void pushArrayVariable(int class_id, int object_id, int object_serial, int index,
                           const Variable &key);

    void saveState(Stream *s) const;
    void restoreState(Stream *s);

    NameSpace *getScope() const;
    // The scoped id of the function whose entry is address, in this class or an ancestor.
    int findFunction(int address) const;

private:
    // Runs the code of a special function with the object entered; the result is dropped.
    void runSlot(int address, int object_id, int object_serial);
    ObjectRecord *checkedObject(const char *caller, int object_id, int object_serial) const;
    void enter(ObjectRecord *record, int object_id, int object_serial, int through);
    int findOverride(int function) const;
    // The release of a found record that is not a plain count down: a base part, a last
    // reference or a count that would fall below zero.
    void releaseParts(ObjectRecord *record, int object_id);
    ObjectRecord *memberPart(const char *caller, int class_id, int object_id, int object_serial);
    // A class with a bound base: its "extern" member and hidden map, and what an object's death
    // does to them.
    void findExternPart();
    void releaseExtern(ObjectRecord *record) noexcept;
    void forgetRegistration(const Variable &engine, ObjectRecord *record);
    // Points the class scope at the storage of the current object, or at its own.
    void pointScope(ObjectRecord *record);
    void freeRecord(int object_id);

    Interpreter *interpreter;
    int serial = 0;
    int id = -1;
    // The scope of the class, found once per id: every method call points it at its object.
    mutable NameSpace *class_scope = nullptr;
    int base_id = -1;
    int is_virtual = 0;
    UserClass *base = nullptr;
    Vector<int> bases;
    Map<int, int> overrides;
    ShortVector<Layout> variables;
    ShortVector<Layout> arrays;
    ShortVector<int> functions;
    int slots[NUM_SLOTS];
    Vector<ObjectRecord *> object_table;
    Vector<int> free_ids;
    Vector<int> released;
    int current_id = -1;
    int current_serial = -1;
    int derived = -1;
    int extern_member = -1;
    int extern_map = -1;
};

/* ExternClassObjects: the part of a class registry that does not depend on the bound type: the
 * class's identity and base classes, and the tables that give native objects a script identity.
 *
 * - The object table: every native object that a script value names has an object id here,
 *   with an instance number (the serial of the id's current occupant) and a count of the values
 *   that refer to it. A freed id is reused with the next instance number, so values that still
 *   name the old occupant read as null.
 * - The constructed table: the objects the interpreter owns (made by a script constructor or
 *   handed over by "append"), by slot. delete, clear() and the registry's destruction delete
 *   them; objects only in the object table are never deleted here.
 * - The managed set: constructed objects that are deleted when their last reference goes.
 * - The kept set: objects a row marked as the engine's to keep (ExternCheck::kept); with the
 *   typed registry's class-wide rule (ExternClass::setKeep) and the bases' rules they are what
 *   class_append refuses. A mark goes with the object's id.
 *
 * ExternClass<Type> (script/ExternClass.h) derives from it and adds the constructors, the
 * function table and the typed deletion and save functions.
 *
 * Saved sections (Stream int32 little-endian and uint8):
 * - constructed: int32 N; per slot uint8 1, the object's saved data and int32 slot, or uint8 0
 *   (a free slot, or a class without save functions); int32 F and F free slots, bottom first;
 *   int32 M and the slot of each managed object.
 * - objects: int32 next instance, int32 N, per record int32 counter, int32 instance and a tag:
 *   0 none, 1 and int32 slot (constructed here), 2, int32 type id and int32 slot (constructed
 *   in another registry of the interpreter), 3 and the data of the save-id function; then int32
 *   F and F free ids.
 * The interpreter writes the constructed section of every registry before any object section.
 *
 * Threads: the interpreter's thread works on the tables, and the destructor hook of engine
 * objects (Interpreter::forgetExternObject) takes objects out of them from whichever thread
 * deletes an object. Each table operation holds the registry's lock for its own few steps only:
 * objects are deleted, and the save functions called, with the lock free, so a destructor that
 * reaches the hook, or waits for a thread inside it, cannot deadlock. Every address in the
 * object and constructed tables is watched in DestroyListeners, so only those objects take the
 * hook's slow path when they die.
 *
 * Rules of use:
 * - Objects are passed as void *: a class and its bound bases must share their address (single
 *   inheritance), as a base registry reads the same pointer as its own type.
 * - Errors of bad ids and slots are script errors; grab_object and release_object ignore ids
 *   that are out of range, free or stale.
 * - Deleting an object may delete others (a node and its children) whose destructors remove
 *   them from the tables (Interpreter::forgetExternObject): the deleting loops allow for it.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/SpinLock.h"
#include "corelib/Vector.h"
#include "script/ExternBinding.h"

class ExternClassObjects : public ExternClassBase {
public:
    ExternClassObjects(const TypeInfo &type, const TypeInfo &const_type)
        : type(type), const_type(const_type) {}

    const TypeInfo &get_type_info() const override { return type; }
    int is_type(const TypeInfo &t) const override;
    ExternClassBase *get_base_class(const TypeInfo &t) override;
    StringStack<256> get_info(const char *name) const override;
    void clear() override;

    int save_object_state(Stream *s, void *object) const override;
    void save_constructed_objects(Stream *s, Interpreter *interpreter) const override;
    void save_objects(Stream *s, Interpreter *interpreter) const override;
    void *restore_object_state(Stream *s) const override;
    void restore_constructed_objects(Stream *s, Interpreter *interpreter) override;
    void restore_objects(Stream *s, Interpreter *interpreter) override;

    int get_num_objects() const override;
    int add_object(void *object) override;
    int find_object(void *object) const override;
    void remove_object(int id) override;
    void forget_object(const void *object) override;
    void replace_object(int id, void *object) override;
    void *get_object(int id, int instance) const override;
    int get_instance(int id) const override;

    int add_constructed_object(void *object) override;
    int find_constructed_object(void *object) const override;
    void remove_constructed_object(int slot) override;
    void manage_constructed_object(int slot) override;
    void *get_constructed_object(int slot) const override;
    void destructor(int id, int instance, Interpreter *interpreter) override;
    int is_kept(void *object) const override;
    void keep_object(void *object) override;
    void grab_object(int id, int instance) override;
    void release_object(int id, int instance, Interpreter *interpreter) override;

    int get_memory_usage() const override;

    // The reference count of an id (0 for a bad one).
    int get_object_counter(int id) const;
    int is_managed(void *object) const;

protected:
    // What only the typed registry knows.
    virtual void delete_object(void *object) = 0;
    virtual int object_size() const = 0;
    virtual int can_save() const = 0;
    virtual void save_object(Stream *s, void *object) const = 0;
    virtual void *restore_object(Stream *s) const = 0;
    virtual int can_save_id() const = 0;
    virtual void save_id(Stream *s, void *object) const = 0;
    virtual void *restore_id(Stream *s) const = 0;
    // The declaration lines of the constructors and own functions.
    virtual void append_declarations(String &text, const char *name) const = 0;
    // The class-wide rule of the objects the engine keeps.
    virtual int keeps(void *object) const = 0;
    // The name the table errors are reported under: the engine's registries are ExternClass,
    // the exported interface's adapters have their own.
    virtual const char *reporter() const { return "ExternClass"; }

    // Raises the error of a bad id or slot with this class's name.
    void check_index(const char *function, int index, int size) const;
    // The constructed objects, deleted one at a time.
    void delete_constructed_objects();

    Vector<ExternClassBase *> base_classes;

private:
    struct ObjectEntry {
        int counter;
        int instance;
        void *object;
    };

    // The parts of the table operations that run under the lock.
    int id_of(const void *object) const;
    int slot_of(const void *object) const;
    void erase_object(int id);
    void erase_constructed(int slot);
    static void map_address(Map<void *, int> &map, void *object, int value);
    static void unmap_address(Map<void *, int> &map, void *object);
    static void clear_addresses(Map<void *, int> &map);

    void reset_tables();
    // The tag and payload of one object record.
    void save_object_record(Stream *s, void *object, Interpreter *interpreter) const;
    void *restore_object_record(Stream *s, Interpreter *interpreter) const;
    [[noreturn]] void restore_error(const char *function) const;
    int read_int(Stream *s, const char *function) const;
    int read_byte(Stream *s, const char *function) const;
    int read_count(Stream *s, const char *function) const;
    template <class IsEmpty>
    Vector<int> read_free_list(Stream *s, const char *function, int size, IsEmpty is_empty) const;

    mutable SpinLock lock;
    int next_instance = 0;
    TypeInfo type;
    TypeInfo const_type;
    Vector<void *> constructed_objects;
    Map<void *, int> constructed_map;
    Vector<int> free_constructed;
    Map<void *, int> managed_objects;
    Map<void *, int> kept_objects;
    Vector<ObjectEntry> objects;
    Map<void *, int> object_map;
    Vector<int> free_objects;
};

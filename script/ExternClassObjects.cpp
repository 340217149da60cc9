// The object, constructed and managed tables of a class registry, its identity, its declaration
// text and its saved sections.

#include "script/ExternClassObjects.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Stream.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

#include <vector>

namespace {

// Keeps two parallel tables of addresses, one by object id and one by slot, each with a reverse
// map from address to index and a stack of freed indexes. Objects enter through the add methods or
// a restore, are counted by grab and release, and leave through the erase helpers, which update
// the table, reverse map, marks and free stack together. Public methods take the lock and call
// helpers that expect it held; deletion and stream work happen after it is released. Restoring
// constructed objects must come before restoring object records, because those records name slots.
template <class Key>
void removeKey(Map<Key, int> &map, const Key &key) {
    delete map.remove(key);
}

// The stack must not be empty, so callers test its size first. Freed indexes come back newest
// first: after ids 1 and then 0 are freed, the next add gets 0 and the one after it 1.
int popLast(Vector<int> &stack) {
    int top = stack[stack.size() - 1];
    stack.remove(stack.size() - 1, 1);
    return top;
}

} // namespace

// The plain and const forms of the type both match. Otherwise the question goes to each base in
// turn, which asks its own bases, so an indirect base matches as well.
int ExternClassObjects::is_type(const TypeInfo &t) const {
    if (t == type || t == const_type) {
        return 1;
    }
    for (ExternClassBase *base : base_classes) {
        if (base->is_type(t)) {
            return 1;
        }
    }
    return 0;
}

// Searches depth first in base order, the same walk as is_type, and returns the first registry
// that matches. Null means the type is neither this class nor a base of it.
ExternClassBase *ExternClassObjects::get_base_class(const TypeInfo &t) {
    if (t == type || t == const_type) {
        return this;
    }
    for (ExternClassBase *base : base_classes) {
        if (ExternClassBase *found = base->get_base_class(t)) {
            return found;
        }
    }
    return nullptr;
}

// Bases are named as the current interpreter registered them: "class File : Stream {".
StringStack<256> ExternClassObjects::get_info(const char *name) const {
    StringStack<256> text = String::format("class %s ", name);
    Interpreter *interpreter = Interpreter::get();
    for (int i = 0; i < base_classes.size(); i++) {
        const TypeInfo &base = base_classes[i]->get_type_info();
        int base_type = interpreter != nullptr ? interpreter->findExternClass(base) : -1;
        // The separators depend on the position: bases A and B give "class C : A, B {", while a
        // class without bases skips the loop and gives "class C {".
        text += i == 0 ? ": " : "";
        text += base_type != -1 ? interpreter->getExternClassName(base_type).get() : base.name;
        text += i + 1 < base_classes.size() ? ", " : " ";
    }
    text += "{\n";
    append_declarations(text, name);
    text += "};\n";
    return text;
}

// The order matters: the tables hold the pointers that the deletion needs, so they are emptied
// only afterwards.
void ExternClassObjects::clear() {
    delete_constructed_objects();
    reset_tables();
}

// One at a time, each taken out of the tables before it is deleted: its destructor may delete
// others, which then leave the tables through the destructor hook.
void ExternClassObjects::delete_constructed_objects() {
    // The size is read again under the lock on every pass, since the table can change while the
    // lock is free during a deletion. Slots emptied by an earlier destructor are found null and
    // skipped.
    for (int slot = 0;; slot++) {
        void *object;
        {
            SpinLockGuard guard(lock);
            if (slot >= constructed_objects.size()) {
                return;
            }
            object = constructed_objects[slot];
            if (object == nullptr) {
                continue;
            }
            erase_constructed(slot);
            int id = id_of(object);
            if (id != -1) {
                erase_object(id);
            }
        }
        delete_object(object);
    }
}

// Deletes no object. The address maps go through clear_addresses so that their watches end too.
// next_instance is left as it is, so an id handed out again afterwards still gets a new instance
// number.
void ExternClassObjects::reset_tables() {
    SpinLockGuard guard(lock);
    clear_addresses(constructed_map);
    clear_addresses(object_map);
    constructed_objects.clear();
    free_constructed.clear();
    managed_objects.clear();
    kept_objects.clear();
    objects.clear();
    free_objects.clear();
}

// ---- Under the lock ----

int ExternClassObjects::id_of(const void *object) const {
    auto *node = object_map.find(const_cast<void *>(object));
    return node != nullptr ? node->data : -1;
}

int ExternClassObjects::slot_of(const void *object) const {
    auto *node = constructed_map.find(const_cast<void *>(object));
    return node != nullptr ? node->data : -1;
}

// The counter and instance stay until the id is reused.
void ExternClassObjects::erase_object(int id) {
    // Without this test a second erase would push the id onto the free stack twice, and two later
    // objects would share it.
    if (objects[id].object == nullptr) {
        return;
    }
    // Both removals need the address as their key, so they come before the entry is set to null.
    removeKey(kept_objects, objects[id].object);
    unmap_address(object_map, objects[id].object);
    objects[id].object = nullptr;
    free_objects.append(id);
}

// The caller holds the lock and has checked the slot. The managed mark goes too, so a later object
// at the same address does not inherit it. An empty slot is left alone, which keeps it from
// entering the free stack twice.
void ExternClassObjects::erase_constructed(int slot) {
    void *object = constructed_objects[slot];
    if (object == nullptr) {
        return;
    }
    unmap_address(constructed_map, object);
    removeKey(managed_objects, object);
    free_constructed.append(slot);
    constructed_objects[slot] = nullptr;
}

// An address is watched once per map that holds it: a repeated key neither adds a watch nor,
// when it goes, takes away one that another key holds.
void ExternClassObjects::map_address(Map<void *, int> &map, void *object, int value) {
    int before = map.size();
    // A key already in the map just gets the new value, and the unchanged size shows that no watch
    // is due.
    map.append(object)->data = value;
    if (map.size() != before) {
        DestroyListeners::watch(object);
    }
}

void ExternClassObjects::unmap_address(Map<void *, int> &map, void *object) {
    if (auto *node = map.remove(object)) {
        delete node;
        DestroyListeners::unwatch(object);
    }
}

// Drops one watch per key, matching the one map_address added when the key was new, and must do so
// before the keys are gone.
void ExternClassObjects::clear_addresses(Map<void *, int> &map) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        DestroyListeners::unwatch(it->key);
    }
    map.clear();
}

// ---- The table operations ----

void ExternClassObjects::check_index(const char *function, int index, int size) const {
    if (index < 0 || index >= size) {
        script_error("%s::%s(): bad object %d in \"%s\" class\n", reporter(), function, index,
                     type.name);
    }
}

// Freed ids are counted too, because the table keeps their entries for reuse.
int ExternClassObjects::get_num_objects() const {
    SpinLockGuard guard(lock);
    return objects.size();
}

// Takes a freed id if there is one, otherwise grows the table by one entry. The counter starts at
// 0, so the caller must call grab_object for each value that refers to the object.
int ExternClassObjects::add_object(void *object) {
    SpinLockGuard guard(lock);
    int id;
    if (free_objects.size() > 0) {
        id = popLast(free_objects);
    } else {
        id = objects.size();
        objects.append(ObjectEntry{});
    }
    objects[id] = ObjectEntry{0, next_instance++, object};
    map_address(object_map, object, id);
    return id;
}

int ExternClassObjects::find_object(void *object) const {
    SpinLockGuard guard(lock);
    return id_of(object);
}

// An id outside the table is a script error, but one that is already free is ignored by
// erase_object.
void ExternClassObjects::remove_object(int id) {
    SpinLockGuard guard(lock);
    check_index("remove_object", id, objects.size());
    erase_object(id);
}

// Drops the object from both tables without deleting it. Either half may find nothing, so calling
// this for an unknown object, or twice for the same one, does no harm.
void ExternClassObjects::forget_object(const void *object) {
    SpinLockGuard guard(lock);
    int id = id_of(object);
    if (id != -1) {
        erase_object(id);
    }
    int slot = slot_of(object);
    if (slot != -1) {
        erase_constructed(slot);
    }
}

// Counter and instance stay the same, so values that already name this id now reach the new
// object. The old address is unmapped first so that it no longer leads to the id.
void ExternClassObjects::replace_object(int id, void *object) {
    SpinLockGuard guard(lock);
    check_index("replace_object", id, objects.size());
    if (objects[id].object != nullptr) {
        unmap_address(object_map, objects[id].object);
    }
    objects[id].object = object;
    map_address(object_map, object, id);
}

// Id -1 stands for no object and gives null, whereas any other id outside the table is a script
// error. A stale instance gives null, and so does a freed id, whose entry keeps its instance but
// has no object.
void *ExternClassObjects::get_object(int id, int instance) const {
    if (id == -1) {
        return nullptr;
    }
    SpinLockGuard guard(lock);
    check_index("get_object", id, objects.size());
    return objects[id].instance == instance ? objects[id].object : nullptr;
}

int ExternClassObjects::get_instance(int id) const {
    if (id == -1) {
        return 0;
    }
    SpinLockGuard guard(lock);
    check_index("get_instance", id, objects.size());
    return objects[id].instance;
}

int ExternClassObjects::get_object_counter(int id) const {
    SpinLockGuard guard(lock);
    return id >= 0 && id < objects.size() ? objects[id].counter : 0;
}

int ExternClassObjects::is_managed(void *object) const {
    SpinLockGuard guard(lock);
    return managed_objects.contains(object);
}

// The slot is reused or appended as in add_object, but slots carry no instance number, so an old
// slot number may later name a different object.
int ExternClassObjects::add_constructed_object(void *object) {
    SpinLockGuard guard(lock);
    int slot;
    if (free_constructed.size() > 0) {
        slot = popLast(free_constructed);
    } else {
        slot = constructed_objects.size();
        constructed_objects.append(nullptr);
    }
    constructed_objects[slot] = object;
    map_address(constructed_map, object, slot);
    return slot;
}

int ExternClassObjects::find_constructed_object(void *object) const {
    SpinLockGuard guard(lock);
    return slot_of(object);
}

void ExternClassObjects::remove_constructed_object(int slot) {
    SpinLockGuard guard(lock);
    check_index("remove_constructed_object", slot, constructed_objects.size());
    erase_constructed(slot);
}

void ExternClassObjects::manage_constructed_object(int slot) {
    SpinLockGuard guard(lock);
    check_index("manage_constructed_object", slot, constructed_objects.size());
    if (constructed_objects[slot] != nullptr) {
        // The map serves as a set: only the presence of the key counts and the value 0 is never
        // read. Managing an object twice has no further effect.
        managed_objects.append(constructed_objects[slot])->data = 0;
    }
}

void *ExternClassObjects::get_constructed_object(int slot) const {
    SpinLockGuard guard(lock);
    check_index("get_constructed_object", slot, constructed_objects.size());
    return constructed_objects[slot];
}

// Every registry of the interpreter forgets the object before it is deleted, so all values
// that name it, through any class, read as null.
void ExternClassObjects::destructor(int id, int instance, Interpreter *interpreter) {
    void *object = get_object(id, instance);
    if (object == nullptr) {
        return;
    }
    // Only an object in this registry's constructed table may be deleted here. One that merely has
    // an id belongs to someone else and raises an error.
    if (find_constructed_object(object) == -1) {
        script_error("%s::destructor(): object is not constructed in \"%s\" class\n",
                     reporter(), type.name);
    }
    int count = interpreter != nullptr ? interpreter->getNumExternClasses() : 0;
    for (int i = 0; i < count; i++) {
        interpreter->getExternClass(i)->forget_object(object);
    }
    // Covers a null interpreter, or one that does not list this registry. If the loop already
    // reached this registry, the call finds nothing.
    forget_object(object);
    delete_object(object);
}

int ExternClassObjects::is_kept(void *object) const {
    {
        // The guard ends with this block, so the class rule and the base registries are asked with
        // the lock free.
        SpinLockGuard guard(lock);
        if (kept_objects.contains(object)) {
            return 1;
        }
    }
    if (keeps(object)) {
        return 1;
    }
    for (ExternClassBase *base : base_classes) {
        if (base->is_kept(object)) {
            return 1;
        }
    }
    return 0;
}

// Only objects of the table are marked: the mark leaves with the object's id.
void ExternClassObjects::keep_object(void *object) {
    SpinLockGuard guard(lock);
    if (id_of(object) != -1) {
        kept_objects.append(object)->data = 0;
    }
}

// Counts one more value referring to the object. The instance must match, so a value left over
// from the id's former occupant cannot raise the new one's count.
void ExternClassObjects::grab_object(int id, int instance) {
    SpinLockGuard guard(lock);
    if (id >= 0 && id < objects.size() && objects[id].object != nullptr &&
        objects[id].instance == instance) {
        objects[id].counter++;
    }
}

// With a counter of 2, the first release leaves 1 and returns; the second reaches 0 and deletes
// the object if it is managed. An unmanaged object stays in the table with counter 0.
void ExternClassObjects::release_object(int id, int instance, Interpreter *interpreter) {
    {
        SpinLockGuard guard(lock);
        if (id < 0 || id >= objects.size() || objects[id].object == nullptr ||
            objects[id].instance != instance || objects[id].counter <= 0) {
            return;
        }
        if (--objects[id].counter != 0 || !managed_objects.contains(objects[id].object)) {
            return;
        }
    }
    // Runs after the guard's block because destructor takes the lock itself. It looks the object
    // up again by id and instance, so if another thread removed it in between, nothing is deleted.
    destructor(id, instance, interpreter);
}

int ExternClassObjects::get_memory_usage() const {
    SpinLockGuard guard(lock);
    // An estimate from fixed weights. Empty slots count as table space, but object_size applies
    // only to mapped addresses: 3 slots with 2 live objects of size 100, 2 object entries and 1
    // free slot give 12 + 200 + 24 + 4 = 240.
    return 4 * constructed_objects.size() + object_size() * constructed_map.size() +
           12 * objects.size() + 4 * (free_objects.size() + free_constructed.size());
}

// Writes tag 3 and the data through the first registry, this one or a base, that can save an id. A
// result of 0 means nothing was written, so the caller still has to write a tag.
int ExternClassObjects::save_object_state(Stream *s, void *object) const {
    if (can_save_id()) {
        s->writeUChar(3);
        save_id(s, object);
        return 1;
    }
    for (ExternClassBase *base : base_classes) {
        if (base->save_object_state(s, object)) {
            return 1;
        }
    }
    return 0;
}

// The tag has already been read by restore_object_record. Bases are visited in the order
// save_object_state used.
void *ExternClassObjects::restore_object_state(Stream *s) const {
    if (can_save_id()) {
        return restore_id(s);
    }
    for (ExternClassBase *base : base_classes) {
        if (void *object = base->restore_object_state(s)) {
            return object;
        }
    }
    return nullptr;
}

// The tables are copied under the lock and written without it: the save functions may reach
// the destructor hook.
void ExternClassObjects::save_constructed_objects(Stream *s, Interpreter *) const {
    Vector<void *> slots;
    Vector<int> free;
    Vector<int> managed;
    {
        SpinLockGuard guard(lock);
        slots = constructed_objects;
        free = free_constructed;
        for (auto it = managed_objects.begin(); it != managed_objects.end(); ++it) {
            // Managed objects are stored by slot, since addresses mean nothing after a restore.
            // The lookup must happen under the same lock as the copies so that all three lists
            // agree.
            managed.append(slot_of(it->key));
        }
    }
    s->writeInt(slots.size());
    // For slots A, empty, B with B managed, this writes 3; then 1, A, 0; then 0; then 1, B, 2;
    // then the free list 1, 1 and the managed list 1, 2.
    for (int slot = 0; slot < slots.size(); slot++) {
        if (slots[slot] != nullptr && can_save()) {
            s->writeUChar(1);
            save_object(s, slots[slot]);
            s->writeInt(slot);
        } else {
            s->writeUChar(0);
        }
    }
    for (const Vector<int> *list : {&free, &managed}) {
        s->writeInt(list->size());
        for (int slot : *list) {
            s->writeInt(slot);
        }
    }
}

void ExternClassObjects::restore_error(const char *function) const {
    script_error("%s::%s(): can't restore state in \"%s\" class\n", reporter(), function,
                 type.name);
}

// Saved sections are read value by value and fail where the data ends, so a damaged count
// costs no more than the bytes that are really there.
int ExternClassObjects::read_int(Stream *s, const char *function) const {
    unsigned char bytes[4];
    if (s->read(bytes, 1, 4) != 4) {
        restore_error(function);
    }
    return int(unsigned(bytes[0]) | unsigned(bytes[1]) << 8 | unsigned(bytes[2]) << 16 |
               unsigned(bytes[3]) << 24);
}

int ExternClassObjects::read_byte(Stream *s, const char *function) const {
    unsigned char byte;
    if (s->read(&byte, 1, 1) != 1) {
        restore_error(function);
    }
    return byte;
}

// Refuses only negative counts. A count that is too large fails later, when the reads for its
// entries run out of data or a caller compares it with a table size.
int ExternClassObjects::read_count(Stream *s, const char *function) const {
    int count = read_int(s, function);
    if (count < 0) {
        restore_error(function);
    }
    return count;
}

// Each free entry must name an empty place, once: a damaged list would later hand out a place
// that is in use.
template <class IsEmpty>
Vector<int> ExternClassObjects::read_free_list(Stream *s, const char *function, int size,
                                               IsEmpty is_empty) const {
    // With size 3 and places 0 and 2 empty, the list 2, 0 passes, while 2, 2 fails on the repeat
    // and 1 fails as occupied. The order is kept, so places are handed out again in the saved
    // sequence. is_empty is called without the lock and may take it.
    int count = read_count(s, function);
    if (count > size) {
        restore_error(function);
    }
    Vector<int> list;
    std::vector<bool> seen(size_t(size), false);
    for (int i = 0; i < count; i++) {
        int index = read_int(s, function);
        if (index < 0 || index >= size || seen[size_t(index)] || !is_empty(index)) {
            restore_error(function);
        }
        seen[size_t(index)] = true;
        list.append(index);
    }
    return list;
}

// A slot whose object was not saved comes back empty and off the free stack. Each object is in
// the tables as soon as it is made, so a restore that fails later still deletes it.
void ExternClassObjects::restore_constructed_objects(Stream *s, Interpreter *) {
    const char *function = "restore_constructed_objects";
    // The old objects are deleted while the tables still list them. The reset also empties the
    // object table, whose ids would otherwise survive from before the restore.
    delete_constructed_objects();
    reset_tables();
    int count = read_count(s, function);
    for (int slot = 0; slot < count; slot++) {
        {
            SpinLockGuard guard(lock);
            // Every slot gets an entry, even an empty one, so that positions in the vector match
            // the saved slot numbers.
            constructed_objects.append(nullptr);
        }
        if (read_byte(s, function) != 1) {
            continue;
        }
        void *object = can_save() ? restore_object(s) : nullptr;
        if (object != nullptr) {
            SpinLockGuard guard(lock);
            constructed_objects[slot] = object;
            map_address(constructed_map, object, slot);
        }
        // The slot number after the data shows whether restore_object read exactly what
        // save_object wrote. A class that cannot save has no way to step over the data, so a saved
        // object is an error there.
        if (!can_save() || read_int(s, function) != slot) {
            restore_error(function);
        }
    }
    Vector<int> free = read_free_list(s, function, count, [this](int slot) {
        return get_constructed_object(slot) == nullptr;
    });
    {
        SpinLockGuard guard(lock);
        free_constructed = free;
    }
    // A slot outside the table raises the error of get_constructed_object, while an empty one,
    // such as an object that restore_object returned as null, is passed over.
    for (int i = read_count(s, function); i > 0; i--) {
        void *object = get_constructed_object(read_int(s, function));
        if (object != nullptr) {
            SpinLockGuard guard(lock);
            managed_objects.append(object)->data = 0;
        }
    }
}

// Freed entries are written too, with tag 0, so that every record keeps its position and therefore
// its id.
void ExternClassObjects::save_objects(Stream *s, Interpreter *interpreter) const {
    int next;
    Vector<ObjectEntry> entries;
    Vector<int> free;
    {
        SpinLockGuard guard(lock);
        next = next_instance;
        entries = objects;
        free = free_objects;
    }
    s->writeInt(next);
    s->writeInt(entries.size());
    for (const ObjectEntry &entry : entries) {
        s->writeInt(entry.counter);
        s->writeInt(entry.instance);
        save_object_record(s, entry.object, interpreter);
    }
    s->writeInt(free.size());
    for (int id : free) {
        s->writeInt(id);
    }
}

void ExternClassObjects::save_object_record(Stream *s, void *object,
                                            Interpreter *interpreter) const {
    if (object == nullptr) {
        s->writeUChar(0);
        return;
    }
    // An object in a constructed table is saved as a reference to its slot, so the restored id
    // points to that same object and not to a second copy. The save-id function is tried only when
    // no registry has constructed the object.
    int slot = find_constructed_object(object);
    if (slot != -1) {
        s->writeUChar(1);
        s->writeInt(slot);
        return;
    }
    int count = interpreter != nullptr ? interpreter->getNumExternClasses() : 0;
    for (int other = 0; other < count; other++) {
        ExternClassBase *registry = interpreter->getExternClass(other);
        // This registry was searched above, so it is skipped here.
        slot = registry != this ? registry->find_constructed_object(object) : -1;
        if (slot != -1) {
            s->writeUChar(2);
            s->writeInt(other);
            s->writeInt(slot);
            return;
        }
    }
    if (!save_object_state(s, object)) {
        s->writeUChar(0);
    }
}

void ExternClassObjects::restore_objects(Stream *s, Interpreter *interpreter) {
    const char *function = "restore_objects";
    {
        SpinLockGuard guard(lock);
        // Nothing is deleted, because this table does not own its objects: those just restored
        // into the constructed table must survive for the records to find them.
        clear_addresses(object_map);
        kept_objects.clear();
        objects.clear();
        free_objects.clear();
    }
    int next = read_int(s, function);
    int count = read_count(s, function);
    for (int id = 0; id < count; id++) {
        int counter = read_int(s, function);
        int instance = read_int(s, function);
        // Read before the lock is taken, since a record of tag 1 looks up its slot through
        // get_constructed_object, which locks. The guard below lasts until the end of this pass.
        void *object = restore_object_record(s, interpreter);
        SpinLockGuard guard(lock);
        objects.append(ObjectEntry{counter, instance, object});
        if (object != nullptr) {
            map_address(object_map, object, id);
        }
    }
    // A record that came back null without being in the saved free list stays empty and is not
    // handed out again.
    Vector<int> free = read_free_list(s, function, count, [this](int id) {
        SpinLockGuard guard(lock);
        return objects[id].object == nullptr;
    });
    SpinLockGuard guard(lock);
    // Continues the saved numbering, so objects added later do not repeat an instance number that
    // restored values may still hold.
    next_instance = next;
    free_objects = free;
}

// Tags other than 1, 2 and 3 give null and read nothing more.
void *ExternClassObjects::restore_object_record(Stream *s, Interpreter *interpreter) const {
    const char *function = "restore_objects";
    switch (read_byte(s, function)) {
    case 1:
        return get_constructed_object(read_int(s, function));
    case 2: {
        // Both numbers are read before the interpreter is tested, so the stream stands at the next
        // record even when null is returned.
        int other = read_int(s, function);
        int slot = read_int(s, function);
        if (interpreter == nullptr) {
            return nullptr;
        }
        return interpreter->extern_class(other)->get_constructed_object(slot);
    }
    case 3:
        return restore_object_state(s);
    }
    return nullptr;
}

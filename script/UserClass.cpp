// Script classes at run time: layout, objects and their counts, entering and leaving objects,
// member access through values, destructors and the saved form.

#include "script/UserClass.h"

#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "script/Interpreter.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"

#include <cstring>

namespace {

// The slot names: "__" + name + "__" is the function, except for the destructor.
const char *const slot_names[UserClass::NUM_SLOTS] = {
    "operator*", "operator/", "operator%",  "operator+", "operator-",      "operator<<",
    "operator>>", "operator==", "operator!=", "operator<=", "operator>=",   "operator<",
    "operator>", "set",        "get",        "save",       "restore",      "save",
    "restore",   "__~destructor__"};
// These counts pair with slot_names by index and are part of the lookup in init(). The names
// "save" and "restore" each occur twice, and only the count tells them apart: 0 arguments for the
// first pair, 1 for the second.
const int slot_args[UserClass::NUM_SLOTS] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                             2, 2, 2, 3, 2, 0, 0, 1, 1, 0};

// Saved counts are checked against these before anything is allocated.
constexpr int MAX_SAVED_ENTRIES = 32767;
// The count includes empty table entries, so the limit of 16777216 applies to the length of the
// object table and not to the number of live objects.
constexpr int MAX_SAVED_OBJECTS = 1 << 24;

int readCount(Stream *s, int limit) {
    int count = s->readInt();
    if (count < 0 || count > limit) {
        script_error("UserClass::restoreState(): bad count %d\n", count);
    }
    return count;
}

} // namespace

UserClass::UserClass() : interpreter(Interpreter::get()) {
    for (int &slot : slots) {
        slot = -1;
    }
}

// Frees the records without running script code; the interpreter runs the destructors first.
UserClass::~UserClass() {
    // Destroyed objects leave null entries in the table, and deleting null does nothing, so no
    // test is needed.
    for (ObjectRecord *record : object_table) {
        delete record;
    }
}

const char *UserClass::getSlotName(int slot) {
    return slot >= 0 && slot < NUM_SLOTS ? slot_names[slot] : "";
}

// Finds the scope on first use and keeps it in class_scope. The low 16 bits of the id are the
// scope that declares the class and the high bits its index there: id 131077 (0x20005) is class 2
// of scope 5. A failed lookup leaves class_scope null, so it is tried again on the next call, and
// callers must be ready for null.
NameSpace *UserClass::getScope() const {
    // An id from a saved state or a cache may name a scope or class that is not there.
    if (class_scope == nullptr && id != -1 && (id & 0xffff) < interpreter->getNumScopes()) {
        NameSpace *scope = interpreter->getScope(id & 0xffff);
        int index = id >> 16;
        if (index >= 0 && index < scope->getNumClasses())
            class_scope = scope->getClass(index).scope;
    }
    return class_scope;
}

// Links the class to its base and rebuilds what depends on the chain: bases holds the ancestors'
// ids, nearest first, and overrides maps ancestors' functions to this class's own. The class needs
// its id beforehand, because getScope() works from it.
void UserClass::setBase(int base_class_id) {
    class_scope = nullptr; // the scopes may have been restored since the last lookup
    base = nullptr;
    bases.clear();
    overrides.clear();
    base_id = base_class_id;
    // Done before the early return below, since a class without a script base is the one whose
    // destructor() looks at extern_member.
    findExternPart();
    if (base_id == -1) {
        return;
    }
    base = interpreter->getUserClass(base_id);
    if (base == nullptr) {
        script_error("UserClass::setBase(): bad base class %d\n", base_id);
    }
    // Both ends of the link are marked, so a base class becomes virtual as soon as one class
    // derives from it.
    is_virtual = 1;
    base->is_virtual = 1;
    // The ancestors as found: the id a restored class carries need not name it again.
    Vector<UserClass *> ancestors;
    for (UserClass *ancestor = base; ancestor != nullptr; ancestor = ancestor->base) {
        // A base chain that leads back into itself would never reach null. The walk gives up once
        // it has gathered more ancestors than there are scopes.
        if (bases.size() > interpreter->getNumScopes()) {
            script_error("UserClass::setBase(): base classes form a cycle\n");
        }
        bases.append(ancestor->id);
        ancestors.append(ancestor);
        // restoreState() leaves base null and keeps only base_id. Linking the ancestor here lets
        // the walk go on to its base even when setBase() has not yet been called for that
        // ancestor.
        if (ancestor->base == nullptr && ancestor->base_id != -1) {
            ancestor->base = interpreter->getUserClass(ancestor->base_id);
        }
    }
    NameSpace *scope = getScope();
    // A function overrides an ancestor's when name and argument count both match. Ancestors are
    // all searched, so a function redefined at several levels gets one entry for each level that
    // declares it.
    for (UserClass *found : ancestors) {
        NameSpace *ancestor = found->getScope();
        for (int i = 0; scope != nullptr && ancestor != nullptr && i < ancestor->getNumFunctions();
             i++) {
            NameSpace::FunctionDecl &f = ancestor->getFunction(i);
            int own = scope->findFunction(f.name.get(), f.getNumArgs(), false);
            if (own != -1) {
                // Key and value pack the function index above the scope id. If function 3 of scope
                // 7 is redefined as function 1 of scope 9, key 196615 maps to 65545.
                overrides.append((i << 16) | ancestor->getID())->data = (own << 16) | scope->getID();
            }
        }
    }
}

// What the compiler recorded in the class scope of a class whose base is a bound class.
void UserClass::findExternPart() {
    // Both fields stay -1 unless the constant and the variable are found together, so destructor()
    // needs to test only extern_member.
    extern_member = -1;
    extern_map = -1;
    NameSpace *scope = getScope();
    if (scope == nullptr) {
        return;
    }
    int constant = NameSpace::findTable(scope->constants, EXTERN_MAP);
    int member = NameSpace::findTable(scope->variables, "extern");
    int index = constant != -1 ? scope->constants[constant].index : -1;
    if (member == -1 || index < 0 || index >= interpreter->constants.size()) {
        return;
    }
    extern_member = member;
    extern_map = interpreter->constants[index].getIntSafe();
}

// Takes the layout for new objects from the scope and fills the slots. A base class has to be
// initialised before the classes derived from it, because its slots are copied here as they stand.
void UserClass::init() {
    NameSpace *scope = getScope();
    if (scope == nullptr) {
        return;
    }
    variables.clear();
    for (const Variable &value : scope->values) {
        // Only type and class id are taken. The scope's values themselves are not carried into new
        // objects.
        variables.append(Layout{static_cast<unsigned char>(value.getType()), value.getClassId()});
    }
    arrays.clear();
    for (int array_id : scope->array_ids) {
        UserArray *array = array_id >= 0 && array_id < interpreter->arrays.size()
                               ? interpreter->arrays[array_id]
                               : nullptr;
        // An array id that names nothing still gets an entry, so the later arrays keep the index
        // the scope gave them.
        arrays.append(array == nullptr ? Layout{0, -1}
                                       : Layout{static_cast<unsigned char>(array->getElementType()),
                                                array->getElementClass()});
    }
    functions = scope->addresses;
    if (base_id != -1) {
        base = interpreter->getUserClass(base_id);
    }
    for (int slot = 0; slot < NUM_SLOTS; slot++) {
        // Operators and the like are inherited by copying the base's addresses. The destructor is
        // not: runDestructor() walks the chain itself, and an inherited address would make the
        // base's destructor run twice.
        slots[slot] = (base != nullptr && slot != SLOT_DESTRUCTOR) ? base->slots[slot] : -1;
    }
    String destructor_name = String("__~") + scope->getName() + "__";
    for (int slot = 0; slot < NUM_SLOTS; slot++) {
        String name = slot == SLOT_DESTRUCTOR ? destructor_name
                                              : String("__") + slot_names[slot] + "__";
        int index = scope->findFunction(name.get(), slot_args[slot], false);
        // A function of this class replaces the inherited slot only if it has an entry address;
        // one that is declared without a body leaves the base's address in place. For a scope
        // named Foo the destructor is looked up as "__~Foo__", and addition as "__operator+__"
        // with 2 arguments.
        if (index != -1 && scope->getFunction(index).entry != -1) {
            slots[slot] = scope->getFunction(index).entry;
        }
    }
}

// Ancestors are known only after setBase() has filled bases; until then just the class's own id
// matches.
int UserClass::isClass(int class_id) const {
    return class_id == id || bases.find(class_id) != bases.end();
}

// Returns the id it was given when nothing overrides it, so callers can use the result without a
// test.
int UserClass::findOverride(int function) const {
    auto *node = overrides.find(function);
    return node != nullptr ? node->data : function;
}

// Turns an entry address back into a packed function id. The search goes up through the bases
// because a slot may hold an address inherited from one of them. The result is -1 if no class of
// the chain has it.
int UserClass::findFunction(int address) const {
    for (const UserClass *c = this; c != nullptr; c = c->base) {
        NameSpace *scope = c->getScope();
        for (int i = 0; scope != nullptr && i < scope->getNumFunctions(); i++) {
            if (scope->getFunction(i).entry == address) {
                return (i << 16) | scope->getID();
            }
        }
    }
    return -1;
}

// ---- Objects ----

void UserClass::new_object(int &object_id, int &object_serial) {
    // An object is a chain of records, one in the table of each class. The base's part is made
    // first and this record keeps its id and serial, which differ from the object's own.
    ObjectRecord *record = new ObjectRecord;
    if (base != nullptr) {
        base->new_object(record->base_id, record->base_serial);
    }
    record->values.resize(variables.size());
    for (int i = 0; i < variables.size(); i++) {
        record->values[i].setType(variables[i].type);
        record->values[i].setClassId(variables[i].class_id);
    }
    for (const Layout &layout : arrays) {
        int array_id = interpreter->add_user_array(new UserArray(layout.type, layout.class_id));
        // The two lists start out equal. pointScope() and member access go through array_ids,
        // while freeRecord() removes what own_array_ids lists, so the arrays made here are the
        // ones destroyed with the object.
        record->array_ids.append(array_id);
        record->own_array_ids.append(array_id);
    }
    record->functions = functions;
    // The id freed last is used again first. The serial goes up with each object made, so an old
    // reference to id 4 can be told from the new object that now has id 4.
    if (free_ids.size() > 0) {
        object_id = *free_ids.last();
        free_ids.resize(free_ids.size() - 1);
        object_table[object_id] = record;
    } else {
        object_table.append(record);
        object_id = object_table.size() - 1;
    }
    record->serial = serial++;
    object_serial = record->serial;
}

// Drops one reference from the part in every class of the chain, base first. Reaching zero
// destroys nothing here: the id is queued, and the destructor waits for collectObjects().
void UserClass::releaseParts(ObjectRecord *record, int object_id) {
    if (base != nullptr) {
        base->releaseObject(record->base_id, record->base_serial);
    }
    if (--record->count < 0) {
        // The count is put back to zero before the error is raised, so a further release starts
        // from a valid count.
        record->count = 0;
        script_error("UserClass::releaseObject(): reference counter is negative\n");
    }
    if (record->count == 0) {
        released.append(object_id);
    }
}

// The list is taken first: a destructor that fails leaves its object alive, but does not make
// every later collection fail again.
int UserClass::collectObjects() {
    if (released.size() == 0) {
        return 0;
    }
    Vector<int> list = released;
    released.clear();
    int collected = 0;
    for (int object_id : list) {
        ObjectRecord *record = object_table[object_id];
        // A queued id may be out of date: the object may have been destroyed since, or have been
        // picked up again and hold references. Both cases are skipped, as is an id queued twice,
        // once its object is gone.
        if (record != nullptr && record->count == 0) {
            runDestructor(object_id, record->serial);
            collected = 1;
        }
    }
    return collected;
}

// Runs one script function with the object entered. Every set_object() needs its get_object(),
// also when the script throws, or the class would keep the wrong current object and the object
// stack would keep growing.
void UserClass::runSlot(int address, int object_id, int object_serial) {
    ValueStack &stack = interpreter->getStack();
    set_object(object_id, object_serial);
    int depth = stack.getDepth();
    try {
        interpreter->getMachine()->run(address, findFunction(address));
    } catch (...) {
        get_object(object_id, object_serial);
        throw;
    }
    // Discards whatever the function left on the value stack; slot functions run this way have no
    // use for a result.
    stack.setDepth(depth);
    get_object(object_id, object_serial);
}

// Each destructor runs inside the whole object, most derived class first. A destructor that
// deletes its own object again does not start the chain a second time.
void UserClass::runDestructor(int object_id, int object_serial) {
    if (object_id == -1) {
        return;
    }
    if (object_id < 0 || object_id >= object_table.size()) {
        script_error("UserClass::runDestructor(): bad object %d\n", object_id);
    }
    ObjectRecord *record = findObject(object_id, object_serial);
    if (record == nullptr || record->dying) {
        return;
    }
    // Set before any script code runs, because that code may come back here for the same object.
    record->dying = 1;
    for (UserClass *c = this; c != nullptr; c = c->base) {
        // The object is looked up again for each class, since a destructor run earlier in the loop
        // may already have freed it. It is entered through this, not c, so a base's destructor
        // still sees the derived parts.
        if (c->slots[SLOT_DESTRUCTOR] != -1 && findObject(object_id, object_serial) != nullptr) {
            runSlot(c->slots[SLOT_DESTRUCTOR], object_id, object_serial);
        }
    }
    destructor(object_id, object_serial);
}

// Frees the object without running its script destructors, which is the work of runDestructor().
// An id of -1 or an object that is already gone is accepted quietly.
void UserClass::destructor(int object_id, int object_serial) {
    if (object_id == -1) {
        return;
    }
    if (object_id < 0 || object_id >= object_table.size()) {
        script_error("UserClass::destructor(): bad object %d\n", object_id);
    }
    ObjectRecord *record = findObject(object_id, object_serial);
    if (record == nullptr) {
        return;
    }
    if (base != nullptr) {
        // The base part has to go first, because freeRecord() deletes the record that holds its
        // id. The engine object belongs to the last class of the chain, so it is released only
        // where there is no base.
        base->destructor(record->base_id, record->base_serial);
    } else if (extern_member != -1) {
        releaseExtern(record);
    }
    freeRecord(object_id);
}

// The engine object goes first from the map (its key still names it), then from the world.
// Called while the object is dying: a failure is logged and the object still goes.
void UserClass::releaseExtern(ObjectRecord *record) noexcept {
    try {
        if (extern_member >= record->values.size()) {
            return;
        }
        const Variable &engine = record->values[extern_member];
        int type = engine.getClassId();
        // The member is an ordinary script variable and may hold something else by now, so its
        // type and class id are checked before they are used as an index.
        if (engine.getType() != Variable::EXTERN_CLASS || type < 0 ||
            type >= interpreter->getNumExternClasses()) {
            return;
        }
        forgetRegistration(engine, record);
        ExternClassBase *registry = interpreter->extern_class(type);
        void *object = registry->get_object(engine.getObjectId(), engine.getSerial());
        // The engine object is destroyed only if the registry still lists it as constructed;
        // otherwise it is left alone.
        if (object != nullptr && registry->find_constructed_object(object) != -1) {
            registry->destructor(engine.getObjectId(), engine.getSerial(), interpreter);
        }
    } catch (const char *text) {
        Log::error("%s", text);
    }
}

// Only the pair that names this object: another object may have registered the same engine
// object since.
void UserClass::forgetRegistration(const Variable &engine, ObjectRecord *record) {
    // The map is named by scope in the low 16 bits and array index above them: 196610 is array 3
    // of scope 2.
    int scope = extern_map & 0xffff;
    int index = extern_map >> 16;
    if (extern_map < 0 || scope >= interpreter->getNumScopes() ||
        index >= interpreter->getScope(scope)->array_ids.size()) {
        return;
    }
    UserArray *map = interpreter->getUserArray(interpreter->scope_array_ids[scope][index]);
    if (map->getType() != UserArray::MAP) {
        return;
    }
    UserArray::ValueMap::Node *pair = map->getMap().find(UserArray::Key{engine});
    if (pair == nullptr || pair->data.getType() != Variable::USER_CLASS) {
        return;
    }
    const Variable &owner = pair->data;
    UserClass *owner_class = interpreter->getUserClass(owner.getClassId());
    // The registered owner may be of a derived class, so its part in this class is looked up and
    // compared with the record by address. The isClass() test comes first because
    // getObjectPointer() raises an error for a class outside the chain.
    if (owner_class == nullptr || !owner_class->isClass(id) ||
        owner_class->getObjectPointer(id, owner.getObjectId(), owner.getSerial()) != record) {
        return;
    }
    ValueStack &stack = interpreter->getStack();
    // The key reaches the map's "remove" function as its one argument on the value stack.
    stack.push() = engine;
    map->runFunction(UserArray::getFunction("remove", 1), stack);
    stack.pop();
}

// The slot is empty before the values are destroyed: their releases may come back here.
void UserClass::freeRecord(int object_id) {
    ObjectRecord *record = object_table[object_id];
    object_table[object_id] = nullptr;
    free_ids.append(object_id);
    // The scope still points into this record's storage if the object is current. It gets its own
    // storage back before the record is deleted, or running code would read freed memory.
    if (current_id == object_id) {
        current_id = -1;
        current_serial = -1;
        pointScope(nullptr);
    }
    for (int array_id : record->own_array_ids) {
        interpreter->remove_user_array(array_id);
    }
    delete record;
}

// A failing destructor is logged and the next object's still runs.
void UserClass::destroyObjects() {
    // The size is read anew each time round, so objects that destructors append to the table are
    // destroyed too.
    for (int i = 0; i < object_table.size(); i++) {
        if (object_table[i] == nullptr) {
            continue;
        }
        try {
            runDestructor(i, object_table[i]->serial);
        } catch (const char *text) {
            Log::error("%s", text);
            // The object is already marked as dying, so runDestructor() would return at once; it
            // is freed directly instead. The slot may be empty by now, hence the test before the
            // serial is read.
            destructor(i, object_table[i] != nullptr ? object_table[i]->serial : -1);
        }
    }
}

// Overwriting every value with 0 drops the references objects hold to one another, while the
// records themselves stay in the table.
void UserClass::clearObjects() {
    for (ObjectRecord *record : object_table) {
        for (int i = 0; record != nullptr && i < record->values.size(); i++) {
            record->values[i].setInt(0);
        }
    }
}

void UserClass::runAll(int slot) {
    for (int i = 0; slots[slot] != -1 && i < object_table.size(); i++) {
        if (object_table[i] != nullptr) {
            runSlot(slots[slot], i, object_table[i]->serial);
        }
    }
}

// The stream reaches the function as a value of the bound Stream class when there is one.
void UserClass::runAll(int slot, Stream *s) {
    ValueStack &stack = interpreter->getStack();
    for (int i = 0; slots[slot] != -1 && i < object_table.size(); i++) {
        if (object_table[i] == nullptr) {
            continue;
        }
        int depth = stack.getDepth();
        Variable &argument = stack.push();
        // The function receives 0 if no Stream class is bound.
        argument.setInt(0);
        int type = interpreter->findExternClass(typeInfo<Stream *>());
        if (type != -1) {
            ExternClassBase *registry = interpreter->extern_class(type);
            // A stream that is already registered keeps its object, so the loop does not add the
            // same stream once for each script object.
            int found = registry->find_object(s);
            int object = found != -1 ? found : registry->add_object(s);
            argument.setExternClass(type, object, registry->get_instance(object));
        }
        runSlot(slots[slot], i, object_table[i]->serial);
        // runSlot() measured the depth with the argument already on the stack, so the argument
        // itself is dropped here.
        stack.setDepth(depth);
    }
}

// Finds the part of an object that belongs to class_id, one step down the chain per call. Null
// means there is no object, by id -1 or because it is gone; an id outside the table or a class
// outside the chain is an error.
UserClass::ObjectRecord *UserClass::getObjectPointer(int class_id, int object_id,
                                                     int object_serial) {
    if (object_id == -1) {
        return nullptr;
    }
    if (object_id < 0 || object_id >= object_table.size()) {
        script_error("UserClass::getObjectPointer(): bad object %d\n", object_id);
    }
    ObjectRecord *record = findObject(object_id, object_serial);
    if (record == nullptr || class_id == id) {
        return record;
    }
    if (base == nullptr) {
        script_error("UserClass::getObjectPointer(): is not a suitable user class\n");
    }
    return base->getObjectPointer(class_id, record->base_id, record->base_serial);
}

// ---- The current object ----

UserClass::ObjectRecord *UserClass::checkedObject(const char *caller, int object_id,
                                                  int object_serial) const {
    // Unlike getObjectPointer(), a missing object is an error here, so callers use the result
    // without testing it.
    if (object_id >= object_table.size()) {
        script_error("UserClass::%s(): bad object %d\n", caller, object_id);
    }
    ObjectRecord *record = findObject(object_id, object_serial);
    if (record == nullptr) {
        script_error("UserClass::%s(): object is NULL in \"%s\" class\n", caller,
                     interpreter->getUserClassName(id).get());
    }
    return record;
}

// Script code reaches members by index through these three pointers, so redirecting them makes a
// record the current object. They must move together, and they point straight into the record,
// which therefore must not be deleted while they do. Null gives the scope its own storage back.
void UserClass::pointScope(ObjectRecord *record) {
    NameSpace *scope = getScope();
    if (scope == nullptr) {
        return;
    }
    if (record != nullptr) {
        interpreter->scope_values[scope->getID()] = record->values.get();
        interpreter->scope_array_ids[scope->getID()] = record->array_ids.get();
        scope->function_addresses = record->functions.get();
    } else {
        interpreter->scope_values[scope->getID()] = scope->values.get();
        interpreter->scope_array_ids[scope->getID()] = scope->array_ids.get();
        scope->function_addresses = scope->addresses.get();
    }
}

// The whole chain is checked before anything changes, so a failure leaves nothing entered. An
// object of a class without a base is a single record, entered without the chain's arrays: every
// method call of such a class passes here.
void UserClass::set_object(int object_id, int object_serial) {
    if (base == nullptr) {
        enter(checkedObject("set_object", object_id, object_serial), object_id, object_serial, -1);
        return;
    }
    ObjectRecord *parts[MAX_CHAIN];
    int count = 0;
    int part_id = object_id;
    int part_serial = object_serial;
    for (UserClass *c = this; c != nullptr; c = c->base) {
        if (count == MAX_CHAIN) {
            script_error("UserClass::set_object(): too many base classes\n");
        }
        parts[count] = c->checkedObject("set_object", part_id, part_serial);
        part_id = parts[count]->base_id;
        part_serial = parts[count]->base_serial;
        count++;
    }
    FixedStack<Interpreter::ObjectRecord> &objects = interpreter->getObjects();
    // Room is needed for one entry per class, so an object with two ancestors takes 3. Testing the
    // total first keeps enter() from failing halfway along the chain.
    if (objects.getDepth() + count > objects.getCapacity()) {
        script_error("Interpreter::pushObject(): object stack overflow\n");
    }
    part_id = object_id;
    part_serial = object_serial;
    int k = 0;
    for (UserClass *c = this; c != nullptr; c = c->base, k++) {
        // Each base part is entered with the id of the object's own class, so code running in a
        // base can tell which class the whole object has.
        c->enter(parts[k], part_id, part_serial, c == this ? -1 : id);
        part_id = parts[k]->base_id;
        part_serial = parts[k]->base_serial;
    }
}

// One entry of the object stack: this class's part of the object becomes current, through the
// derived class given (-1 for the class of the object itself).
void UserClass::enter(ObjectRecord *record, int object_id, int object_serial, int through) {
    Interpreter::ObjectRecord &entry = interpreter->getObjects().push();
    entry = Interpreter::ObjectRecord{id, current_id, current_serial};
    entry.derived = derived;
    // A method calling another on the same object finds it current already, so the scope pointers
    // stay as they are. The flag tells leave() that there is nothing to undo.
    entry.changed = current_id != object_id || current_serial != object_serial;
    if (entry.changed) {
        pointScope(record);
        current_id = object_id;
        current_serial = object_serial;
    }
    derived = through;
}

// Undoes set_object() on the same class; the id and serial are not needed because the stack
// entries hold what to restore.
void UserClass::get_object(int, int) {
    if (base == nullptr) {
        leave(interpreter->getObjects().pop());
        return;
    }
    UserClass *chain[MAX_CHAIN];
    int count = 0;
    for (UserClass *c = this; c != nullptr && count < MAX_CHAIN; c = c->base) {
        chain[count++] = c;
    }
    // Entries were pushed from the derived class to the base, so they come off in the opposite
    // order. Popping in the order of entry would hand each class another class's saved state.
    while (count > 0) {
        chain[--count]->leave(interpreter->getObjects().pop());
    }
}

// Gives the class back the object that was current before the matching enter. An object that
// was destroyed meanwhile is no longer pointed at: the scope gets its own storage back.
void UserClass::leave(const Interpreter::ObjectRecord &entry) noexcept {
    // Restored before the early return, because enter() sets derived even when the current object
    // does not change.
    derived = entry.derived;
    if (!entry.changed) {
        return;
    }
    current_id = entry.object_id;
    current_serial = entry.serial;
    ObjectRecord *record = findObject(current_id, current_serial);
    if (record == nullptr) {
        current_id = -1;
        current_serial = -1;
    }
    pointScope(record);
}

// ---- Members through values ----

UserClass::ObjectRecord *UserClass::memberPart(const char *caller, int class_id, int object_id,
                                               int object_serial) {
    // Walks from the object's class down to class_id and returns that class's record. The index
    // the callers then use counts within that class alone, not across the chain.
    ObjectRecord *record = checkedObject(caller, object_id, object_serial);
    for (UserClass *c = this; c->id != class_id; c = c->base) {
        if (c->base == nullptr) {
            script_error("UserClass::%s(): is not a suitable user class\n", caller);
        }
        record = c->base->checkedObject(caller, record->base_id, record->base_serial);
    }
    return record;
}

void UserClass::pushVariable(int class_id, int object_id, int object_serial, int index) {
    ObjectRecord *record = memberPart("pushVariable", class_id, object_id, object_serial);
    interpreter->getStack().push(record->values[index]);
}

void UserClass::pushVariableElement(int class_id, int object_id, int object_serial, int index,
                                    const Variable &element) {
    ObjectRecord *record = memberPart("pushVariableElement", class_id, object_id, object_serial);
    // The element is fetched into a local first, so a failure leaves no half-made value on the
    // stack.
    Variable result;
    record->values[index].getElement(result, element);
    interpreter->getStack().push().swap(result);
}

void UserClass::pushVariableSwizzle(int class_id, int object_id, int object_serial, int index,
                                    int swizzle) {
    ObjectRecord *record = memberPart("pushVariableSwizzle", class_id, object_id, object_serial);
    Variable result;
    record->values[index].getSwizzle(result, swizzle);
    interpreter->getStack().push().swap(result);
}

void UserClass::pushArrayVariable(int class_id, int object_id, int object_serial, int index,
                                  const Variable &key) {
    ObjectRecord *record = memberPart("pushArrayVariable", class_id, object_id, object_serial);
    interpreter->getUserArray(record->array_ids[index])->push(key, interpreter->getStack());
}

// ---- The saved form ----

void UserClass::saveState(Stream *s) const {
    // The fields carry no tags, so restoreState() must read them in exactly this order. The base
    // pointer, bases and overrides are not written, as setBase() can rebuild them from base_id.
    s->writeInt(serial);
    s->writeInt(id);
    s->writeInt(base_id);
    s->writeUChar(static_cast<unsigned char>(is_virtual));
    // The layouts go out before the objects because records are saved without counts of their own:
    // restoreState() sizes each one from these tables.
    for (const ShortVector<Layout> *table : {&variables, &arrays}) {
        s->writeInt(table->size());
        for (const Layout &layout : *table) {
            s->writeUChar(layout.type);
            s->writeInt(layout.class_id);
        }
    }
    s->writeInt(functions.size());
    for (int address : functions) {
        s->writeInt(address);
    }
    for (int slot : slots) {
        s->writeInt(slot);
    }
    s->writeInt(object_table.size());
    for (const ObjectRecord *record : object_table) {
        // Empty entries are written as a single 0 byte, so that every object keeps its id when it
        // is restored.
        s->writeUChar(record != nullptr);
        if (record == nullptr) {
            continue;
        }
        s->writeInt(record->count);
        s->writeInt(record->serial);
        s->writeInt(record->base_id);
        s->writeInt(record->base_serial);
        for (const Variable &value : record->values) {
            value.saveState(s);
        }
        for (int i = 0; i < record->array_ids.size(); i++) {
            s->writeInt(record->array_ids[i]);
            s->writeInt(record->own_array_ids[i]);
        }
        for (int address : record->functions) {
            s->writeInt(address);
        }
    }
    for (const Vector<int> *list : {&free_ids, &released}) {
        s->writeInt(list->size());
        for (int object_id : *list) {
            s->writeInt(object_id);
        }
    }
}

void UserClass::restoreState(Stream *s) {
    // Existing records are dropped without running their script destructors.
    for (ObjectRecord *record : object_table) {
        delete record;
    }
    object_table.clear();
    serial = s->readInt();
    setID(s->readInt());
    base_id = s->readInt();
    is_virtual = s->readUChar();
    for (ShortVector<Layout> *table : {&variables, &arrays}) {
        table->resize(readCount(s, MAX_SAVED_ENTRIES));
        for (Layout &layout : *table) {
            layout.type = s->readUChar();
            layout.class_id = s->readInt();
            if (layout.type >= Variable::NUM_TYPES) {
                script_error("UserClass::restoreState(): bad type %d\n", layout.type);
            }
        }
    }
    functions.resize(readCount(s, MAX_SAVED_ENTRIES));
    for (int &address : functions) {
        address = s->readInt();
    }
    for (int &slot : slots) {
        slot = s->readInt();
    }
    int num_objects = readCount(s, MAX_SAVED_OBJECTS);
    for (int i = 0; i < num_objects; i++) {
        if (s->readUChar() == 0) {
            object_table.append(nullptr);
            continue;
        }
        ObjectRecord *record = new ObjectRecord;
        // The record joins the table before it is filled, so if reading fails partway the table
        // already owns it and it is freed with the class.
        object_table.append(record);
        record->count = s->readInt();
        record->serial = s->readInt();
        record->base_id = s->readInt();
        record->base_serial = s->readInt();
        record->values.resize(variables.size());
        for (Variable &value : record->values) {
            value.restoreState(s);
        }
        for (int k = 0; k < arrays.size(); k++) {
            record->array_ids.append(s->readInt());
            record->own_array_ids.append(s->readInt());
        }
        record->functions.resize(functions.size());
        for (int &address : record->functions) {
            address = s->readInt();
        }
    }
    for (Vector<int> *list : {&free_ids, &released}) {
        list->resize(readCount(s, num_objects));
        for (int &object_id : *list) {
            object_id = s->readInt();
            bool free = list == &free_ids;
            // The range test must come before the table is indexed. A free id has to name an empty
            // entry, because new_object() would overwrite a live record there. A released id may
            // name an empty one, since collectObjects() skips it.
            if (object_id < 0 || object_id >= num_objects ||
                (free && object_table[object_id] != nullptr)) {
                script_error("UserClass::restoreState(): bad object %d\n", object_id);
            }
        }
    }
    // Pointers and tables from before the restore no longer apply. setBase() has to be called
    // afterwards, once the base class is there, before objects are used through the chain.
    base = nullptr;
    bases.clear();
    overrides.clear();
    current_id = -1;
    current_serial = -1;
    derived = -1;
}

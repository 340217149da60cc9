// The saved state of an interpreter: the check of the bound interface it was written with, the
// objects of the bound classes, the program and every value, the threads and the suspended
// calls, in one stream that begins with "i252". The compiled-script cache holds the same state.
//
// The reader trusts nothing it reads: every count is bounded by the bytes that still arrive,
// every id is checked against the tables it names, and the restored program is verified
// (InterpreterVerify.cpp) before any of its code can run.

#include "script/Interpreter.h"

#include "corelib/Stream.h"
#include "script/ExternBinding.h"
#include "script/NameSpace.h"
#include "script/ScriptError.h"
#include "script/ScriptStateReader.h"
#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/UserThread.h"

#include <cstring>

namespace {

constexpr int STATE_MAGIC = 0x32353269; // "i252"

// A count read from the state: never negative.
int stateReadCount(Stream *s) {
    int count = s->readInt();
    if (count < 0) {
        script_error("Interpreter::restore_state(): bad count %d\n", count);
    }
    return count;
}

void saveInts(Stream *s, const Vector<int> &values) {
    s->writeInt(values.size());
    for (int value : values) {
        s->writeInt(value);
    }
}

void restoreInts(Stream *s, Vector<int> &values) {
    for (int count = stateReadCount(s); count > 0; count--) {
        values.append(s->readInt());
    }
}

void saveMap(Stream *s, const Map<String, int> &map) {
    s->writeInt(map.size());
    for (auto it = map.begin(); it != map.end(); ++it) {
        s->writeString(it->key.get());
        s->writeInt(it->data);
    }
}

void restoreMap(Stream *s, Map<String, int> &map) {
    for (int count = stateReadCount(s); count > 0; count--) {
        StreamString key = s->readString();
        int value = s->readInt();
        map.append(key.get())->data = value;
    }
}

// A table of pool objects by id, null for a free id: a flag byte before each.
template <class Object>
void saveObjects(Stream *s, const Vector<Object *> &objects) {
    s->writeInt(objects.size());
    for (const Object *object : objects) {
        s->writeUChar(object != nullptr);
        if (object != nullptr) {
            object->saveState(s);
        }
    }
}

template <class Object, class Make>
void restoreObjects(Stream *s, Vector<Object *> &objects, Make make) {
    for (int count = stateReadCount(s); count > 0; count--) {
        unsigned char used = s->readUChar();
        objects.append(nullptr);
        if (used != 0) {
            *objects.last() = make();
            (*objects.last())->restoreState(s);
        }
    }
}

// Free ids name empty slots of their table, each once: a reused id must not overwrite a live
// array or thread.
template <class Object>
void checkFreeIds(const Vector<int> &free, const Vector<Object *> &objects, const char *kind) {
    Vector<unsigned char> seen;
    seen.resize(objects.size());
    for (unsigned char &flag : seen) {
        flag = 0;
    }
    for (int id : free) {
        if (id < 0 || id >= objects.size() || objects[id] != nullptr || seen[id]++ != 0) {
            script_error("Interpreter::restore_state(): bad free %s id %d\n", kind, id);
        }
    }
}

} // namespace

int Interpreter::save_state(Stream *stream) {
    try {
        Entry entry(this);
        stream->writeInt(STATE_MAGIC);
        save_layout(stream);
        save_extern_objects(stream);
        save_values(stream);
        save_user_classes(stream);
        save_threads(stream);
        saveInts(stream, free_arrays);
        saveInts(stream, free_threads);
        save_scopes(stream);
        save_tables(stream);
        save_expressions(stream);
        return 1;
    } catch (const char *text) {
        Log::error("%s", text);
        return 0;
    }
}

int Interpreter::restore_state(Stream *stream) {
    clear();
    try {
        Entry entry(this);
        ScriptStateReader s(stream);
        // Read past the reader: a stream too short for the magic has no magic either.
        if (stream->readInt() != STATE_MAGIC) {
            script_error("Interpreter::restore_state(): bad magic\n");
        }
        check_layout(&s);
        restore_extern_objects(&s);
        restore_values(&s);
        restore_user_classes(&s);
        restore_threads(&s);
        restoreInts(&s, free_arrays);
        restoreInts(&s, free_threads);
        checkFreeIds(free_arrays, arrays, "array");
        checkFreeIds(free_threads, threads, "thread");
        read_scopes(&s);
        restore_tables(&s);
        restore_expressions(&s);
        link_user_classes();
        verify_program();
        return 1;
    } catch (const char *text) {
        Log::error("%s", text);
    }
    discard_user_classes();
    clear();
    return 0;
}

// ---- The layout: what the state's code expects of the bound interface ----

// Counts, name lengths and argument counts, then a hash of the names themselves, so that a
// binding renamed to a name of the same length cannot take the calls of another.
void Interpreter::save_layout(Stream *s) const {
    s->writeInt(extern_libraries.size());
    for (auto it = extern_libraries.begin(); it != extern_libraries.end(); ++it) {
        s->writeString(it->key.get());
    }
    s->writeInt(extern_variables.size());
    for (const ExternEntry &entry : extern_variables) {
        s->writeUShort(static_cast<unsigned short>(entry.nameSize()));
    }
    s->writeInt(extern_functions.size());
    for (int i = 0; i < extern_functions.size(); i++) {
        s->writeUShort(static_cast<unsigned short>(extern_functions[i].nameSize()));
        s->writeUChar(static_cast<unsigned char>(getExternFunction(i)->get_num_args()));
    }
    s->writeInt(extern_classes.size());
    for (int i = 0; i < extern_classes.size(); i++) {
        ExternClassBase *registry = extern_class(i);
        s->writeUShort(static_cast<unsigned short>(extern_classes[i].nameSize()));
        s->writeInt(registry->get_num_constructors());
        for (int j = 0; j < registry->get_num_constructors(); j++) {
            s->writeUChar(static_cast<unsigned char>(registry->get_constructor_num_args(j)));
        }
        s->writeInt(registry->get_num_functions());
        for (int j = 0; j < registry->get_num_functions(); j++) {
            s->writeUShort(static_cast<unsigned short>(registry->get_function_name(j).size()));
            s->writeUChar(static_cast<unsigned char>(registry->get_function_num_args(j)));
        }
    }
    s->writeUInt(get_extern_layout_hash());
}

void Interpreter::check_layout(Stream *s) const {
    auto differs = [](bool different, const char *message) {
        if (different) {
            script_error("Interpreter::restore_state(): %s\n", message);
        }
    };
    differs(s->readInt() != extern_libraries.size(), "different number of libraries");
    for (auto it = extern_libraries.begin(); it != extern_libraries.end(); ++it) {
        differs(it->key != s->readString().get(), "different library name");
    }
    differs(s->readInt() != extern_variables.size(), "different number of variables");
    for (const ExternEntry &entry : extern_variables) {
        differs(s->readUShort() != entry.nameSize(), "different variable length");
    }
    differs(s->readInt() != extern_functions.size(), "different number of functions");
    for (int i = 0; i < extern_functions.size(); i++) {
        differs(s->readUShort() != extern_functions[i].nameSize(), "different function length");
        differs(s->readUChar() != getExternFunction(i)->get_num_args(),
                "different function arguments");
    }
    differs(s->readInt() != extern_classes.size(), "different number of classes");
    for (int i = 0; i < extern_classes.size(); i++) {
        check_class_layout(s, i);
    }
    differs(s->readUInt() != get_extern_layout_hash(), "different names of bindings");
}

void Interpreter::check_class_layout(Stream *s, int type) const {
    auto differs = [](bool different, const char *message) {
        if (different) {
            script_error("Interpreter::restore_state(): %s\n", message);
        }
    };
    ExternClassBase *registry = extern_class(type);
    differs(s->readUShort() != extern_classes[type].nameSize(), "different class length");
    differs(s->readInt() != registry->get_num_constructors(), "different class constructors");
    for (int j = 0; j < registry->get_num_constructors(); j++) {
        differs(s->readUChar() != registry->get_constructor_num_args(j),
                "different number of class constructor arguments");
    }
    differs(s->readInt() != registry->get_num_functions(), "different number of class functions");
    for (int j = 0; j < registry->get_num_functions(); j++) {
        differs(s->readUShort() != registry->get_function_name(j).size(),
                "different class function length");
        differs(s->readUChar() != registry->get_function_num_args(j),
                "different number of class function arguments");
    }
}

// ---- Objects of the bound classes: every constructed section before any object section,
// since object records may name objects constructed in another registry ----

void Interpreter::save_extern_objects(Stream *s) {
    for (int type = 0; type < extern_classes.size(); type++) {
        extern_class(type)->save_constructed_objects(s, this);
        s->writeInt(type);
    }
    for (int type = 0; type < extern_classes.size(); type++) {
        extern_class(type)->save_objects(s, this);
        s->writeInt(type);
    }
}

void Interpreter::restore_extern_objects(Stream *s) {
    for (int type = 0; type < extern_classes.size(); type++) {
        extern_class(type)->restore_constructed_objects(s, this);
        if (s->readInt() != type) {
            script_error("Interpreter::restore_state(): can't restore constructed objects in "
                         "\"%s\" class\n",
                         extern_classes[type].name);
        }
    }
    for (int type = 0; type < extern_classes.size(); type++) {
        extern_class(type)->restore_objects(s, this);
        if (s->readInt() != type) {
            script_error("Interpreter::restore_state(): can't restore object in \"%s\" class\n",
                         extern_classes[type].name);
        }
    }
}

// ---- Values: constants and arrays ----

void Interpreter::save_values(Stream *s) const {
    s->writeInt(constants.size());
    for (const Variable &constant : constants) {
        constant.saveState(s);
    }
    saveObjects(s, arrays);
}

// Values are swapped into place, not copied: each holds the reference the state counted for it.
void Interpreter::restore_values(Stream *s) {
    for (int count = stateReadCount(s); count > 0; count--) {
        Variable value;
        value.restoreState(s);
        constants.append(Variable());
        constants.last()->swap(value);
    }
    restoreObjects(s, arrays, [] { return new UserArray(Variable::INT, -1); });
}

// ---- User classes: their saved forms come with their run time; until then a state holds none
// and a state that holds some is refused ----

void Interpreter::save_user_classes(Stream *s) const {
    s->writeInt(classes.size());
    for (const UserClass *user_class : classes) {
        user_class->saveState(s);
    }
}

// Each class is in the table before it reads itself, so a failed restore still deletes it.
void Interpreter::restore_user_classes(Stream *s) {
    for (int count = stateReadCount(s); count > 0; count--) {
        classes.append(new UserClass);
        (*classes.last())->restoreState(s);
    }
}

// Once the scopes are back: each class finds its base class and the methods it overrides.
void Interpreter::link_user_classes() {
    for (UserClass *user_class : classes) {
        user_class->setBase(user_class->getBaseID());
    }
}

// ---- Threads ----

void Interpreter::save_threads(Stream *s) const {
    saveObjects(s, threads);
}

void Interpreter::restore_threads(Stream *s) {
    restoreObjects(s, threads, [] { return new UserThread(); });
}

// ---- Labels, the function cache, the suspended calls and the code ----

void Interpreter::save_tables(Stream *s) const {
    saveMap(s, labels);
    saveMap(s, function_cache);
    save_waits(s);
    saveInts(s, code);
}

void Interpreter::restore_tables(Stream *s) {
    functions_serial++;
    restoreMap(s, labels);
    restoreMap(s, function_cache);
    restore_waits(s);
    restoreInts(s, code);
}

// Every record of a group alike, the closing one included: address, thread, function, scope,
// then the pending values, the locals and the array ids. verify_waits checks them against the
// program.
void Interpreter::save_waits(Stream *s) const {
    s->writeInt(waits.size());
    for (const SuspendedFrame &frame : waits) {
        s->writeInt(frame.address);
        s->writeInt(frame.thread);
        s->writeInt(frame.function);
        s->writeInt(frame.scope);
        Variable::saveValues(s, frame.pending);
        Variable::saveValues(s, frame.locals);
        saveInts(s, frame.array_ids);
    }
}

void Interpreter::restore_waits(Stream *s) {
    for (int count = stateReadCount(s); count > 0; count--) {
        waits.append(SuspendedFrame());
        SuspendedFrame &frame = *waits.last();
        frame.address = s->readInt();
        frame.thread = s->readInt();
        frame.function = s->readInt();
        frame.scope = s->readInt();
        Variable::restoreValues(s, frame.pending);
        Variable::restoreValues(s, frame.locals);
        restoreInts(s, frame.array_ids);
    }
}

// ---- Expressions: their records; verify_program checks them against the code ----

void Interpreter::save_expressions(Stream *s) const {
    s->writeInt(expressions.size());
    for (const ExpressionRecord &record : expressions) {
        s->writeUChar(record.removed != 0);
        s->writeInt(record.begin);
        s->writeInt(record.end);
        s->writeInt(record.scope);
    }
}

void Interpreter::restore_expressions(Stream *s) {
    for (int count = stateReadCount(s); count > 0; count--) {
        ExpressionRecord record;
        record.removed = s->readUChar();
        record.begin = s->readInt();
        record.end = s->readInt();
        record.scope = s->readInt();
        expressions.append(record);
    }
}

// ---- The state with the scripts' own data ----

int Interpreter::saveState(Stream *stream) {
    return entry_point([&] {
        if (!save_state(stream)) {
            script_error("Interpreter::saveState(): can't save state\n");
        }
        run_state_functions("__save__", stream);
    });
}

int Interpreter::restoreState(Stream *stream) {
    try {
        Entry entry(this);
        try {
            if (!restore_state(stream)) {
                script_error("can't restore state\n");
            }
            run_state_functions("__restore__", stream);
            return 1;
        } catch (const char *text) {
            Log::error("Interpreter::restoreState(): %s", text);
        }
    } catch (const char *text) {
        Log::error("%s", text);
    }
    clear();
    return 0;
}

// The class members first, on every live object of each class in table order: the member
// with the stream, else the one without. Then the global function with the stream (a Stream
// value of the stream, neither appended nor managed), else without arguments. The members'
// errors end the save or restore; the global function's are logged by runFunction and do not
// fail it.
void Interpreter::run_state_functions(const char *name, Stream *stream) {
    if (global == nullptr) {
        return;
    }
    bool saving = std::strcmp(name, "__save__") == 0;
    for (UserClass *user_class : classes) {
        int with_stream = saving ? UserClass::SLOT_SAVE_STREAM : UserClass::SLOT_RESTORE_STREAM;
        if (user_class->getSlot(with_stream) != -1) {
            user_class->runAll(with_stream, stream);
        } else {
            user_class->runAll(saving ? UserClass::SLOT_SAVE : UserClass::SLOT_RESTORE);
        }
    }
    Variable ret;
    if (isFunction(name, 1)) {
        runFunction(ret, name, 1, "Stream", static_cast<void *>(stream));
    } else if (isFunction(name, 0)) {
        runFunction(ret, name);
    }
}

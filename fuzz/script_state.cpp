// Fuzz target: the saved forms of the script language, as a saved interpreter state brings them
// back. The first byte chooses the reader: a run of values (Variable::restoreState), a whole
// scope tree (Interpreter::restore_scopes), the tables of two bound classes (the constructed
// and object sections) or one script array (UserArray::restoreState), which must then answer
// its methods and loops without a fault, or one script class (UserClass::restoreState). Each
// reads through the reader of saved states, which ends the restore at the first short read, as
// Interpreter::restore_state does. Damage must end in a script error, never a fault; a tree that
// restores saves to bytes that restore to the same tree, and class tables that restore save to
// bytes that restore.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ReusedInterpreter.h"
#include "script/ExternClass.h"
#include "script/ScriptStateReader.h"
#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/Variable.h"

#include <cstring>

namespace {

void restoreValues(Buffer &saved, Stream &reader) {
    while (saved.tell() < saved.getSize()) {
        Variable value;
        try {
            value.restoreState(&reader);
        } catch (const char *) {
            return;
        }
        Buffer again;
        value.saveState(&again);
    }
}

void restoreTree(Stream &saved) {
    static ReusedInterpreter restored, restored_again;
    Interpreter &interpreter = restored.next();
    try {
        interpreter.restore_scopes(&saved);
    } catch (const char *) {
        return;
    }
    Buffer first;
    interpreter.save_scopes(&first);
    first.seekSet(0);
    Interpreter &again = restored_again.next();
    again.restore_scopes(&first);
    Buffer second;
    again.save_scopes(&second);
    FUZZ_CHECK(second.getSize() == first.getSize());
    FUZZ_CHECK(std::memcmp(second.getData(), first.getData(), first.getSize()) == 0);
}

// A bound class whose objects save their text, and one without save functions.
struct Saved {
    String text;
};
struct Unsaved {};

void saveText(Stream *s, Saved *object) {
    s->writeString(object->text.get());
}
Saved *restoreText(Stream *s) {
    StreamString text = s->readString();
    Saved *object = new Saved();
    object->text = text.get();
    return object;
}

void restoreClasses(Interpreter &interpreter, Stream &saved) {
    for (int i = 0; i < interpreter.getNumExternClasses(); i++) {
        interpreter.extern_class(i)->restore_constructed_objects(&saved, &interpreter);
    }
    for (int i = 0; i < interpreter.getNumExternClasses(); i++) {
        interpreter.extern_class(i)->restore_objects(&saved, &interpreter);
    }
}

void saveClasses(Interpreter &interpreter, Stream &saved) {
    for (int i = 0; i < interpreter.getNumExternClasses(); i++) {
        interpreter.extern_class(i)->save_constructed_objects(&saved, &interpreter);
    }
    for (int i = 0; i < interpreter.getNumExternClasses(); i++) {
        interpreter.extern_class(i)->save_objects(&saved, &interpreter);
    }
}

void bindClasses(Interpreter &interpreter) {
    interpreter.addExternClass("Saved", new ExternClass<Saved>(&saveText, &restoreText));
    interpreter.addExternClass("Unsaved", new ExternClass<Unsaved>());
}

void restoreClassTables(Stream &saved) {
    static ReusedInterpreter restored(bindClasses), restored_again(bindClasses);
    Interpreter &interpreter = restored.next();
    Interpreter::Entry entry(&interpreter);
    try {
        restoreClasses(interpreter, saved);
    } catch (const char *) {
        return;
    }
    Buffer first;
    saveClasses(interpreter, first);
    first.seekSet(0);
    Interpreter &again = restored_again.next();
    Interpreter::Entry again_entry(&again);
    restoreClasses(again, first);
}

// A vector saves to bytes that restore and save the same; any array then walks its loop.
void restoreArray(Stream &saved) {
    static ReusedInterpreter reused;
    Interpreter &interpreter = reused.next();
    Interpreter::Entry entry(&interpreter);
    UserArray array(Variable::INT, -1);
    try {
        array.restoreState(&saved);
    } catch (const char *) {
        return;
    }
    Buffer first;
    array.saveState(&first);
    first.seekSet(0);
    // Map keys that no comparison met while the first tree grew (an int and a string, a NaN)
    // may meet in the second: a map only has to fail cleanly.
    bool map = array.getType() == UserArray::MAP;
    UserArray again(Variable::INT, -1);
    try {
        again.restoreState(&first);
    } catch (const char *) {
        FUZZ_CHECK(map);
        return;
    }
    Buffer second;
    again.saveState(&second);
    FUZZ_CHECK(map || second.getSize() == first.getSize());
    FUZZ_CHECK(map || std::memcmp(second.getData(), first.getData(), first.getSize()) == 0);
    Variable value;
    try {
        for (int more = again.forEachInit(value); more; more = again.forEachStep(value)) {
        }
    } catch (const char *) {
    }
}

// A class that restores saves to bytes that restore and save the same.
void restoreClass(Stream &saved) {
    static ReusedInterpreter reused;
    Interpreter &interpreter = reused.next();
    Interpreter::Entry entry(&interpreter);
    UserClass user_class;
    try {
        user_class.restoreState(&saved);
    } catch (const char *) {
        return;
    }
    Buffer first;
    user_class.saveState(&first);
    first.seekSet(0);
    UserClass again;
    again.restoreState(&first);
    Buffer second;
    again.saveState(&second);
    FUZZ_CHECK(second.getSize() == first.getSize());
    FUZZ_CHECK(std::memcmp(second.getData(), first.getData(), first.getSize()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    unsigned char choice = input.byte();
    Buffer saved;
    saved.write(input.remaining(), 1, input.left());
    saved.seekSet(0);
    ScriptStateReader reader(&saved);
    if (choice & 8)
        restoreClass(reader);
    else if (choice & 4)
        restoreArray(reader);
    else if (choice & 2)
        restoreClassTables(reader);
    else if (choice & 1)
        restoreTree(reader);
    else
        restoreValues(saved, reader);
    return 0;
}

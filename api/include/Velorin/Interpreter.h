/* Velorin::Interpreter: the application's own script functions and variables, defines and
 * library prefixes, and its way into the script arrays of the current interpreter.
 *
 * Bindings: derive from ExternFunctionBase (run gets a pointer to the first of num_args values,
 * the first argument first, and answers the result) or ExternVariableBase (get answers the
 * variable's value each time a script reads it) and register an object under a script name
 * before the interpreter that should see it is made: the system interpreter during
 * Velorin::Engine::init, a world's at each world load, the editor's when its script loads. A
 * function is found by its name and argument count (0 to 8; other counts are refused with an
 * error); args is the text of its default arguments ("= 1, = 2" style, cut at 127 characters).
 * Two registrations of one name and count: the next interpreter logs "already defined" and
 * keeps the first. Removing a registration changes only interpreters made afterwards; the
 * application keeps its objects alive while any interpreter that holds them exists. A const
 * char * thrown by run or get fails the script call: the interpreter logs the text and the call
 * gives int 0.
 *
 * Scripts hand their arrays to application functions as int ids. getArrayVector and getArrayMap
 * give a view over the array of that id in the current interpreter: the view reads and changes
 * the array in place, and stays valid while the array grows or shrinks, until the array or its
 * interpreter goes. Copies of a view share the array. Results of get, key and the iterator's get
 * come back in the one shared result value, overwritten by the next such call.
 *
 * ArrayMap orders its keys by the script language's <; two keys are the same when neither is less
 * than the other. get of a missing key inserts it with int 0; append is set.
 *
 * Errors throw their message as a const char *: an id that is not an int, not an array of the
 * current interpreter or of the other kind, no current interpreter, an index outside the vector
 * ("Velorin::ArrayVector::get(): bad index 5\n"), a negative size, reading or stepping an
 * iterator at the end, keys that the script cannot compare.
 *
 * Rules of use:
 * - Use a view only while its array exists. Main thread only.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Variable.h"

namespace Velorin {

class VELORIN_API ArrayVector {
public:
    ArrayVector(const ArrayVector &v);
    ~ArrayVector();
    ArrayVector &operator=(const ArrayVector &v);

    int size() const;
    void resize(int size) const;
    void clear() const;
    void set(int index, const Variable &value) const;
    const Variable &get(int index) const;
    void append(const Variable &value) const;
    void append(int position, const Variable &value) const;
    void remove(int index) const;
    int find(const Variable &value) const;

private:
    friend class Interpreter;
    ArrayVector();

    void *cell;
};

class VELORIN_API ArrayMap {
public:
    class VELORIN_API Iterator {
    public:
        Iterator();
        Iterator(const Iterator &it);
        ~Iterator();
        Iterator &operator=(const Iterator &it);

        int operator==(const Iterator &it) const;
        int operator!=(const Iterator &it) const;
        Iterator &operator++();
        Iterator &operator--();
        Iterator operator++(int);
        Iterator operator--(int);
        const Variable &key() const;
        const Variable &get() const;

    private:
        friend class ArrayMap;

        void *cell;
    };

    ArrayMap(const ArrayMap &m);
    ~ArrayMap();
    ArrayMap &operator=(const ArrayMap &m);

    int size() const;
    void clear() const;
    void set(const Variable &key, const Variable &value) const;
    void append(const Variable &key, const Variable &value) const;
    const Variable &get(const Variable &key) const;
    void remove(const Variable &key) const;
    Iterator find(const Variable &key) const;
    Iterator begin() const;
    Iterator back() const;
    Iterator end() const;

private:
    friend class Interpreter;
    ArrayMap();

    void *cell;
};

class VELORIN_API ExternFunctionBase {
public:
    // A null text leaves no default arguments.
    ExternFunctionBase(int num_args, const char *args);
    ExternFunctionBase(const ExternFunctionBase &function);
    ExternFunctionBase &operator=(const ExternFunctionBase &function);
    virtual ~ExternFunctionBase();

    virtual Variable run(const Variable *arguments) = 0;

private:
    friend class ExternFunctionExport;
    friend class Interpreter;

    int num_args;
    char args[128];
};

class VELORIN_API ExternVariableBase {
public:
    ExternVariableBase();
    virtual ~ExternVariableBase();

    virtual Variable get() = 0;
};

class ExternClassExport;
class Stream;

// A constructor or a method of an application class, as the class's own implementation keeps
// it: its argument count and default-argument text (and the method's script name).
class VELORIN_API ExternClassConstructorBase {
public:
    ExternClassConstructorBase(int num_args, const char *args);
    ExternClassConstructorBase(const ExternClassConstructorBase &constructor);
    ExternClassConstructorBase &operator=(const ExternClassConstructorBase &constructor);
    virtual ~ExternClassConstructorBase();

    virtual void *run(const Variable *arguments) = 0;

    int get_num_args() const { return num_args; }
    const char *get_args() const { return args; }

private:
    int num_args;
    char args[128];
};

class VELORIN_API ExternClassFunctionBase {
public:
    ExternClassFunctionBase(const char *name, int num_args, const char *args);
    ExternClassFunctionBase(const ExternClassFunctionBase &function);
    ExternClassFunctionBase &operator=(const ExternClassFunctionBase &function);
    virtual ~ExternClassFunctionBase();

    virtual Variable run(void *object, const Variable *arguments) = 0;

    const char *get_name() const { return name; }
    int get_num_args() const { return num_args; }
    const char *get_args() const { return args; }

private:
    char name[128];
    int num_args;
    char args[128];
};

/* An application class: the engine asks it for its types (objects of the class are accepted
 * under either), bases, constructors and methods (each found by name and count, 0 to 8
 * arguments; rows outside that are left out with an error), and has it make, delete, call, and
 * save and restore objects. Copies share one adapter, which the engine builds at the first
 * registration; the class object must outlive every interpreter that holds the class.
 */
class VELORIN_API ExternClassBase {
public:
    ExternClassBase();
    ExternClassBase(const ExternClassBase &klass);
    ExternClassBase &operator=(const ExternClassBase &klass);
    virtual ~ExternClassBase();

    virtual TypeInfo getTypeInfo() = 0;
    virtual TypeInfo getConstTypeInfo() = 0;
    virtual int isConstructedSaveRestore() = 0;
    virtual void saveConstructed(Ptr<Stream> stream, void *object) = 0;
    virtual void *restoreConstructed(Ptr<Stream> stream) = 0;
    virtual int isObjectSaveRestore() = 0;
    virtual void saveObject(Ptr<Stream> stream, void *object) = 0;
    virtual void *restoreObject(Ptr<Stream> stream) = 0;
    virtual int getNumBaseClasses() = 0;
    virtual ExternClassBase *getBaseClass(int num) = 0;
    virtual int getNumConstructors() = 0;
    virtual int getConstructorNumArgs(int num) = 0;
    virtual const char *getConstructorArgs(int num) = 0;
    virtual void *runConstructor(int num, const Variable *arguments) = 0;
    virtual void runDestructor(void *object) = 0;
    virtual int getNumFunctions() = 0;
    virtual const char *getFunctionName(int num) = 0;
    virtual int getFunctionNumArgs(int num) = 0;
    virtual const char *getFunctionArgs(int num) = 0;
    virtual Variable runFunction(void *object, int num, const Variable *arguments) = 0;
    // Never called by the engine: the application's own.
    virtual void reserved();

private:
    friend class ExternClassExport;
    friend class Interpreter;

    ExternClassExport *adapter;
};

class VELORIN_API Interpreter {
public:
    static void addExternDefine(const char *name);
    static void removeExternDefine(const char *name);
    static void addExternLibrary(const char *name);
    static void removeExternLibrary(const char *name);
    static void addExternVariable(const char *name, ExternVariableBase *variable);
    static ExternVariableBase *removeExternVariable(const char *name);
    static ExternVariableBase *getExternVariable(const char *name);
    static void addExternFunction(const char *name, ExternFunctionBase *function);
    static ExternFunctionBase *removeExternFunction(const char *name);
    static ExternFunctionBase *getExternFunction(const char *name);
    static void addExternClass(const char *name, ExternClassBase *klass);
    static ExternClassBase *removeExternClass(const char *name);
    static ExternClassBase *getExternClass(const char *name);

    static ArrayVector getArrayVector(const Variable &id);
    static ArrayMap getArrayMap(const Variable &id);
};

} // namespace Velorin

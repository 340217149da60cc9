// Bound classes: a small hierarchy constructed, called and deleted from code in the machine,
// ownership (engine objects, constructed, appended, managed, removed), stale handles, the
// destructor hook of engine objects, registration rules, declarations and saved sections.

#include "Assembler.h"

#include "FakeHooks.h"
#include "corelib/Buffer.h"
#include "corelib/DestroyListeners.h"
#include "corelib/VectorStack.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/ExternVariable.h"
#include "tests/support/LogRecorder.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The bound test classes; their names appear in messages and declarations.
namespace shapes {

// Binds a small Shape and Circle hierarchy to class registries and drives them in three ways:
// assembled machine code, arguments pushed on the value stack by hand, and Variable handles. A
// handle holds a class id, an object id and a serial; the registry compares the serial with the
// instance now in that slot, so a handle to a dead object resolves to null. Destructors append
// names to this list, and its order shows what was deleted, when, and that it happened once. Later
// tests cover saved sections, argument order, the listing of bindings and the layout hash.
std::vector<std::string> deleted;

// Not copyable: a copy would hold the same child pointer, and both destructors would delete it.
struct Shape {
    explicit Shape(const char *name) : name(name) {}
    Shape(const Shape &) = delete;
    virtual ~Shape() {
        // Listeners hear about the address while the object's members still exist. The name is
        // recorded before the child is deleted, so a parent appears ahead of its child in the
        // list.
        DestroyListeners::notify(this);
        deleted.push_back(name);
        // For a shape without a child this deletes a null pointer, which does nothing.
        delete child;
    }
    const char *getName() const { return name.c_str(); }
    void setName(const char *text) { name = text; }
    virtual float area() const { return 0.0f; }
    // A shape may own another one, which dies with it.
    void adopt(Shape *other) { child = other; }

    std::string name;
    Shape *child = nullptr;
};

struct Circle : Shape {
    Circle(const char *name, float radius) : Shape(name), radius(radius) {}
    // The factor 3 keeps the expected values exact in floating point: radius 2 gives 3 * 2 * 2 =
    // 12.
    float area() const override { return 3.0f * radius * radius; }
    float getRadius() const { return radius; }
    float radius;
};

// Bound as a constructor of its own, so a script can make a circle from a name alone.
Circle *makeUnit(const char *name) {
    return new Circle(name, 1.0f);
}
// Bound as a method: the first parameter receives the object, and scripts pass just the scale.
float scaledArea(Circle *circle, float scale) {
    return circle->area() * scale;
}

// Writes the name alone, so a child is not saved with its parent.
void saveShape(Stream *s, Shape *shape) {
    s->writeString(shape->name.c_str());
}
// Has to read exactly what saveShape wrote, as the next record in the stream starts right after
// it.
Shape *restoreShape(Stream *s) {
    return new Shape(s->readString().get());
}

} // namespace shapes

namespace {

using shapes::Circle;
using shapes::Shape;

// Registers both classes and a few bound functions in a fresh interpreter for each test, and
// offers helpers that play the part of the machine: they push arguments, call the registry and
// take the result off the stack.
class ExternClassTest : public ::testing::Test {
protected:
    ExternClassTest() {
        // The list is a global that outlives the fixture, so names left by an earlier test have to
        // go first.
        shapes::deleted.clear();
        // Shape alone gets functions to save and restore its objects; Circle goes without, which
        // the test of saved sections relies on.
        shape = new ExternClass<Shape>(&shapes::saveShape, &shapes::restoreShape);
        shape->addConstructor<const char *>();
        shape->addFunction("getName", &Shape::getName);
        shape->addFunction("setName", &Shape::setName);
        shape->addFunction("area", &Shape::area);
        shape->addFunction("adopt", &Shape::adopt);
        circle = new ExternClass<Circle>();
        // Constructors are numbered in the order they are added: this one is index 0, makeUnit
        // index 1.
        circle->addConstructor<const char *, float>(",1");
        circle->addConstructor(&shapes::makeUnit);
        circle->addFunction("getRadius", &Circle::getRadius);
        circle->addFunction("area", &shapes::scaledArea);
        // Gives Circle the functions of Shape as well. Both classes have an area, but one takes no
        // argument and the other takes a scale, so both can be called.
        circle->addBaseClass(shape);
        interpreter().addExternClass("Shape", shape);
        interpreter().addExternClass("Circle", circle);
        // Class ids exist once the classes are registered. The tests put them into emitted
        // instructions and look registries up by them.
        shape_type = interpreter().getExternClassID("Shape");
        circle_type = interpreter().getExternClassID("Circle");
        // The engine's own objects, handed to scripts by bound functions.
        interpreter().addExternFunction(
            "engineShape", makeExternFunction(+[]() -> Shape * { return &engineShape(); }));
        interpreter().addExternFunction("nothing",
                                        makeExternFunction(+[]() -> Shape * { return nullptr; }));
        interpreter().addExternFunction(
            "nameOf", makeExternFunction(+[](Shape *s) { return s ? s->getName() : "null"; }));
        interpreter().addExternFunction(
            "radiusOf", makeExternFunction(+[](const Circle &c) { return c.radius; }));
    }

    Interpreter &interpreter() { return as.interpreter; }
    ValueStack &stack() { return interpreter().getStack(); }

    // A new object from a script constructor, as the machine makes it.
    Variable construct(int type, std::vector<Variable> arguments) {
        // Pushed from last to first, so the first argument ends on top of the stack, where calls
        // expect it.
        for (int i = int(arguments.size()) - 1; i >= 0; i--) {
            stack().push(arguments[i]);
        }
        ExternClassBase *registry = interpreter().extern_class(type);
        int index = registry->get_constructor(int(arguments.size()));
        // Returns the object's id. The instance number fetched with it below makes the handle go
        // stale once the slot is given to another object.
        int id = registry->run_constructor(index, stack());
        Variable object;
        object.setExternClass(type, id, registry->get_instance(id));
        return object;
    }
    // A bound function's result.
    Variable callExtern(const char *name, std::vector<Variable> arguments = {}) {
        for (int i = int(arguments.size()) - 1; i >= 0; i--) {
            stack().push(arguments[i]);
        }
        interpreter().getExternFunction(name, int(arguments.size()))->run(stack());
        Variable result;
        // Swapping moves the result out of the popped entry, so the stack isn't left with a
        // reference of its own that would disturb the counts.
        result.swap(stack().pop());
        return result;
    }
    // A method called on an object value through the registry of its class.
    Variable method(const Variable &object, const char *name,
                    std::vector<Variable> arguments = {}) {
        for (int i = int(arguments.size()) - 1; i >= 0; i--) {
            stack().push(arguments[i]);
        }
        ExternClassBase *registry = interpreter().extern_class(object.getClassId());
        int index = registry->get_function(name, int(arguments.size()));
        // Both id and serial are passed, so a stale handle raises an error. The pop below is then
        // skipped, and a test that expects the error resets the stack itself.
        registry->run_function(object.getObjectId(), object.getSerial(), index, stack());
        Variable result;
        result.swap(stack().pop());
        return result;
    }
    int counter(const Variable &object) {
        // Looks the count up by id without a serial, so it tells nothing about whether the handle
        // is stale.
        return static_cast<ExternClassObjects *>(interpreter().extern_class(object.getClassId()))
            ->get_object_counter(object.getObjectId());
    }

    static Variable text(const char *v) {
        Variable value;
        value.setString(v);
        return value;
    }
    static Variable number(float v) {
        Variable value;
        value.setFloat(v);
        return value;
    }

    // Never deleted: it stands for an object of the engine that outlives every interpreter.
    static Shape &engineShape() {
        // One instance serves the whole test program, and tests compare its name, so a test must
        // leave it unchanged.
        static Shape *shape = new Shape("engine");
        return *shape;
    }
    Assembler as;
    ExternClass<Shape> *shape;
    ExternClass<Circle> *circle;
    int shape_type = -1;
    int circle_type = -1;
};

// new Circle("c", 2); c.getName(); c.area(); c.getRadius(); delete c; c.getName() again.
TEST_F(ExternClassTest, ScriptsConstructCallBaseMethodsAndDelete) {
    int c = as.variable("c");
    int name = as.variable("name");
    // Arguments go on in reverse: radius first, then the name on top.
    int start = as.emit(Opcode::PUSH_C, {as.constant(number(2.0f))});
    as.emit(Opcode::PUSH_C, {as.constant(text("c"))});
    // The second operand is the constructor's index; 0 is the one that takes a name and a radius.
    as.emit(Opcode::NEW_EC, {circle_type, 0});
    as.emit(Opcode::POP_V, {c});
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLECF, {circle_type, circle->get_function("getName", 0)}); // inherited, own table
    // The name goes into a variable of its own, as c is deleted before the run ends.
    as.emit(Opcode::POP_V, {name});
    as.emit(Opcode::PUSH_V, {c});
    // The registry of Shape is asked, yet the virtual call reaches Circle::area: 3 * 2 * 2 = 12.
    // The result stays on the stack for the ADD.
    as.emit(Opcode::CALLECF, {shape_type, shape->get_function("area", 0)}); // through the base Shape
    // The scale goes below the object, which is pushed last before a method call. This one yields
    // 12 * 0.5 = 6.
    as.emit(Opcode::PUSH_C, {as.constant(number(0.5f))});
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLECF, {circle_type, circle->get_function("area", 1)}); // a free function method
    // The sum 12 + 6 = 18 lies under the object while CALLCD deletes it, and is what RET hands
    // back.
    as.emit(Opcode::ADD);
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLCD);
    as.emit(Opcode::RET);
    Variable ret;
    ASSERT_TRUE(interpreter().run_code(start, ret));
    EXPECT_EQ(ret.getFloat(), 12.0f + 6.0f);
    EXPECT_STREQ(interpreter().getVariable("name").getStringSafe(), "c");
    EXPECT_EQ(shapes::deleted, std::vector<std::string>{"c"});

    LogRecorder log;
    // Code added after the first run reads the variable c again, which still holds the handle to
    // the deleted circle.
    int stale = as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLECF, {circle_type, circle->get_function("getName", 0)});
    as.emit(Opcode::RET);
    // Inside the machine the error is logged and run_code returns false, while a direct call on
    // the registry raises it to the caller.
    EXPECT_FALSE(interpreter().run_code(stale, ret));
    EXPECT_EQ(log.errors, std::string("ExternClass::run_function(): object is NULL in \"") +
                              typeName<Circle *>() + "\" class\n");
    // Deleting through the stale handle does nothing.
    Variable handle = interpreter().getVariable("c");
    // Unlike a method call, deleting through a stale handle raises nothing.
    circle->destructor(handle.getObjectId(), handle.getSerial(), &interpreter());
}

TEST_F(ExternClassTest, ConstructorsChooseByCountThenByArgumentText) {
    // One argument selects makeUnit, so the radius is 1.
    Variable unit = construct(circle_type, {text("u")});
    EXPECT_EQ(callExtern("radiusOf", {unit}).getFloat(), 1.0f);
    EXPECT_EQ(circle->get_constructor(2), 0);
    // No constructor takes five arguments, so the one registered with an argument text is chosen.
    // Shape has none with such a text, so a count of three raises an error below.
    EXPECT_EQ(circle->get_constructor(5), 0);
    EXPECT_EQ(scriptErrorOf([&] { shape->get_constructor(3); }),
              "ExternClass::get_constructor(): can't find constructor with 3 arguments\n");
    EXPECT_STREQ(circle->get_constructor_args(0).get(), ",1");
    EXPECT_EQ(circle->get_constructor_args(1).size(), 0);
}

// A derived value converts to its base parameter; a base value never to a derived one.
TEST_F(ExternClassTest, ClassParametersAcceptTheClassAndItsDerivedClasses) {
    Variable c = construct(circle_type, {text("round"), number(1.0f)});
    Variable s = construct(shape_type, {text("plain")});
    EXPECT_STREQ(callExtern("nameOf", {c}).getStringSafe(), "round");
    EXPECT_STREQ(callExtern("nameOf", {s}).getStringSafe(), "plain");
    // A default Variable is int 0, which a pointer parameter takes as null.
    Variable zero;
    EXPECT_STREQ(callExtern("nameOf", {zero}).getStringSafe(), "null");
    std::string expected = std::string("Variable::getExternClassObject(): can't convert extern "
                                       "class to ") +
                           typeName<Circle *>() + "\n";
    EXPECT_EQ(scriptErrorOf([&] { callExtern("radiusOf", {s}); }), expected);
    // The raised error skipped the pop in callExtern, so whatever the call left behind is dropped
    // before the next one.
    stack().setDepth(0);
    // A reference parameter refuses what would be a null reference.
    EXPECT_EQ(scriptErrorOf([&] { callExtern("radiusOf", {zero}); }),
              std::string("VariableToType(): object is NULL for ") + typeName<Circle>() +
                  " reference\n");
    stack().setDepth(0);
}

TEST_F(ExternClassTest, EngineObjectsKeepOneIdAndCannotBeDeletedByScripts) {
    Variable first = callExtern("engineShape");
    Variable second = callExtern("engineShape");
    // The same address returned twice maps to one table entry. Two values refer to it, so its
    // count is 2.
    EXPECT_EQ(first.getObjectId(), second.getObjectId());
    EXPECT_EQ(counter(first), 2);
    EXPECT_EQ(first.isExternClass(), 0);
    EXPECT_EQ(scriptErrorOf([&] {
                  // Scripts may delete what was constructed for them; an object that merely came
                  // from a bound function is refused.
                  shape->destructor(first.getObjectId(), first.getSerial(), &interpreter());
              }),
              std::string("ExternClass::destructor(): object is not constructed in \"") +
                  typeName<Shape *>() + "\" class\n");
    Variable none = callExtern("nothing");
    // A null result keeps the type of its class instead of turning into an int.
    EXPECT_EQ(none.getType(), Variable::EXTERN_CLASS);
    EXPECT_STREQ(callExtern("nameOf", {none}).getStringSafe(), "null");
    // Clearing forgets the engine's object without touching it.
    interpreter().clear();
    EXPECT_TRUE(shapes::deleted.empty());
    EXPECT_EQ(engineShape().name, "engine");
}

// Values count references; a stored result releases the reference its entry held.
TEST_F(ExternClassTest, ReferenceCountsFollowTheValues) {
    Variable a = construct(shape_type, {text("a")});
    EXPECT_EQ(counter(a), 1);
    {
        Variable b = a;
        EXPECT_EQ(counter(a), 2);
    }
    EXPECT_EQ(counter(a), 1);
    stack().push(a);
    EXPECT_EQ(counter(a), 2);
    // Overwriting the popped entry with an int gives up the reference that the push added, so the
    // count falls from 2 to 1.
    stack().pop().setInt(0);
    EXPECT_EQ(counter(a), 1);
    // A method stores its result over its last argument, releasing the reference it held.
    Variable b = construct(shape_type, {text("b")});
    stack().push(b);
    EXPECT_EQ(counter(b), 2);
    // The count of b goes from 2 to 1 because the int result of adopt replaces the argument on the
    // stack, which the type check below confirms.
    shape->run_function(a.getObjectId(), a.getSerial(), shape->get_function("adopt", 1), stack());
    EXPECT_EQ(counter(b), 1);
    EXPECT_EQ(stack().pop().getType(), Variable::INT);
    // Undoes the adoption, so that deleting a no longer deletes b, which the registry holds as an
    // object of its own.
    static_cast<Shape *>(a.getExternClassObject(classTypeInfo<Shape>()))->child = nullptr;
}

// Values made for one run move onto the stack: the function sees the same arguments, and the
// run leaves the object with the references a run with copies leaves once the copies are gone.
TEST_F(ExternClassTest, ArgumentsMovedIntoARunAreCountedOnce) {
    LogRecorder log;
    ASSERT_EQ(interpreter().compile("string named(Shape s, string suffix) {\n"
                                    "  return s.getName() + suffix; }\n",
                                    "named.cpp"),
              1)
        << log.errors;
    const int id = interpreter().getFunction("named", 2);
    Variable a = construct(shape_type, {text("a")});
    Variable ret;
    {
        // The inner scope destroys the copied arguments before the count is taken, leaving just
        // the references the run itself left.
        VectorStack<Variable, 2> copied(2);
        copied[0] = a;
        copied[1] = text("!");
        interpreter().runFunction(ret, id, copied);
    }
    EXPECT_STREQ(ret.getStringSafe(), "a!");
    // Measured instead of written as a fixed number: what matters is that the moving run ends with
    // the same count.
    const int after_copies = counter(a);
    VectorStack<Variable, 2> moved(2);
    moved[0] = a;
    moved[1] = text("?");
    interpreter().runFunction(ret, id, std::move(moved));
    EXPECT_STREQ(ret.getStringSafe(), "a?");
    EXPECT_EQ(counter(a), after_copies);
    // The vector keeps its two entries after the move, each reset to int 0, so none still holds a
    // reference to the shape.
    for (const Variable &left : moved) {
        EXPECT_EQ(left.getType(), Variable::INT);
        EXPECT_EQ(left.getInt(), 0);
    }
    EXPECT_EQ(log.errors, "");
}

TEST_F(ExternClassTest, ManagedObjectsDieWithTheirLastReference) {
    Variable kept = construct(shape_type, {text("kept")});
    {
        // With both flags set the object counts as constructed and managed, so its life depends on
        // the references to it.
        Variable managed(typeInfo<Shape *>(), new Shape("managed"), 1, 1);
        EXPECT_EQ(managed.isExternClass(), 1);
        // Two references exist until the brace. The copy goes first, and the object dies with the
        // second one.
        Variable copy = managed;
    }
    EXPECT_EQ(shapes::deleted, std::vector<std::string>{"managed"});
    // Constructed but not managed: alive with no references until cleared.
    kept.setInt(0);
    // The last reference to this shape is gone, yet it isn't deleted until clear, as it was
    // constructed but never managed.
    EXPECT_EQ(shapes::deleted.size(), 1u);
    interpreter().clear();
    EXPECT_EQ(shapes::deleted, (std::vector<std::string>{"managed", "kept"}));
}

TEST_F(ExternClassTest, AppendRemoveAndManageHandOverOwnership) {
    Shape *own = new Shape("handed");
    // Built from a class name and a pointer, the value refers to the object without owning it, so
    // it can't be managed yet.
    Variable value("Shape", own);
    EXPECT_EQ(value.isExternClass(), 0);
    EXPECT_EQ(scriptErrorOf([&] { value.manageExternClass(); }),
              "Variable::manageExternClass(): object is not constructed\n");
    value.appendExternClass();
    EXPECT_EQ(scriptErrorOf([&] { value.appendExternClass(); }),
              "Variable::appendExternClass(): object is already constructed\n");
    // Ownership goes back to the caller, so the clear that follows must not delete the shape and
    // the test does so itself.
    value.removeExternClass();
    EXPECT_EQ(scriptErrorOf([&] { value.removeExternClass(); }),
              "Variable::removeExternClass(): object is not constructed\n");
    interpreter().clear();
    EXPECT_TRUE(shapes::deleted.empty());
    delete own;

    // A plain int has no object behind it, so both operations refuse it and name its type.
    Variable number;
    EXPECT_EQ(scriptErrorOf([&] { number.appendExternClass(); }),
              "Variable::appendExternClass(): can't add int\n");
    EXPECT_EQ(scriptErrorOf([&] { number.isExternClass(); }),
              "Variable::isExternClass(): can't check int\n");
    EXPECT_EQ(scriptErrorOf([&] { Variable("Nothing", own); }),
              "Variable::setExternClassObject(): can't find Nothing extern class\n");
    EXPECT_EQ(scriptErrorOf([&] { Variable(typeInfo<int *>(), own); }),
              "Variable::setExternClassObject(): can't find class int * extern class\n");
}

// The same object as its base class and back: one object, an id in each class.
TEST_F(ExternClassTest, ValuesChangeTheirClassView) {
    Variable c = construct(circle_type, {text("view"), number(2.0f)});
    Variable s = c;
    // The lookup accepts a name with a leading "::". Changing s leaves c as a Circle, since each
    // value keeps its own class id.
    s.setExternClassType("::Shape");
    EXPECT_EQ(s.getClassId(), shape_type);
    EXPECT_EQ(s.getExternClassType(), typeInfo<Shape *>());
    EXPECT_STREQ(method(s, "getName").getStringSafe(), "view");
    // Called through Shape's registry, the virtual area still gives 3 * 2 * 2 = 12.
    EXPECT_EQ(method(s, "area").getFloat(), 12.0f);
    EXPECT_EQ(scriptErrorOf([&] { s.setExternClassType("Square"); }),
              "Interpreter::get_extern_class(): can't find \"Square\" extern class\n");
    // Deleting through the derived class clears the base-class id as well.
    circle->destructor(c.getObjectId(), c.getSerial(), &interpreter());
    // s wasn't touched by the delete. It reads as null because the object has left the table of
    // Shape too.
    EXPECT_EQ(s.getExternClassObject(classTypeInfo<Shape>()), nullptr);
}

// An engine object deleted outside the scripts leaves every table it was in.
TEST_F(ExternClassTest, TheDestructorHookLeavesStaleHandlesNull) {
    Shape *engine_owned = new Shape("engine-owned");
    Variable held("Shape", engine_owned);
    Variable constructed = construct(shape_type, {text("constructed")});
    Interpreter other;
    Variable parent = construct(shape_type, {text("parent")});
    Variable child = construct(shape_type, {text("child")});
    // Both shapes are constructed objects in the registry, and the parent now owns the child as
    // well, so two owners could delete it.
    static_cast<Shape *>(parent.getExternClassObject(classTypeInfo<Shape>()))
        ->adopt(static_cast<Shape *>(child.getExternClassObject(classTypeInfo<Shape>())));

    delete engine_owned;
    // Deleted past the registry, as engine code would do it. The notification in ~Shape takes the
    // object out of the table, so the later clear doesn't delete it again.
    delete static_cast<Shape *>(constructed.getExternClassObject(classTypeInfo<Shape>()));
    EXPECT_EQ(held.getExternClassObject(classTypeInfo<Shape>()), nullptr);
    EXPECT_EQ(constructed.getExternClassObject(classTypeInfo<Shape>()), nullptr);
    LogRecorder log;
    EXPECT_EQ(scriptErrorOf([&] { method(held, "getName"); }),
              std::string("ExternClass::run_function(): object is NULL in \"") +
                  typeName<Shape *>() + "\" class\n");
    stack().setDepth(0);
    // The parent's destructor deletes the child: each is deleted once.
    interpreter().clear();
    // The two shapes deleted from outside come first. Clearing then deletes the parent, whose
    // destructor deletes the child.
    EXPECT_EQ(shapes::deleted,
              (std::vector<std::string>{"engine-owned", "constructed", "parent", "child"}));
}

TEST_F(ExternClassTest, ReusedIdsCarryNewInstances) {
    // Local shapes are added without ownership, so clearing the registry forgets them without
    // deleting them.
    Shape a("a"), b("b");
    int id = shape->add_object(&a);
    int instance = shape->get_instance(id);
    shape->grab_object(id, instance);
    shape->remove_object(id);
    // A freed id is given out again, but with a new instance number, which is how an old handle is
    // told from the new object.
    EXPECT_EQ(shape->add_object(&b), id);
    EXPECT_NE(shape->get_instance(id), instance);
    EXPECT_EQ(shape->get_object(id, instance), nullptr);
    // Grab and release with the old instance number are ignored; otherwise a stale handle could
    // change the count of b.
    shape->grab_object(id, instance);
    shape->release_object(id, instance, &interpreter());
    EXPECT_EQ(shape->get_object_counter(id), 0);
    // An id of -1 stands for no object and reads as null, while an id beyond the table, such as 7,
    // raises an error.
    EXPECT_EQ(shape->get_object(-1, 0), nullptr);
    EXPECT_EQ(shape->get_instance(-1), 0);
    EXPECT_EQ(scriptErrorOf([&] { shape->get_object(7, 0); }),
              std::string("ExternClass::get_object(): bad object 7 in \"") + typeName<Shape *>() +
                  "\" class\n");
    int before = shape->get_instance(id);
    shape->clear();
    // Instance numbers go on rising across a clear, so handles from before it can't match objects
    // added later.
    EXPECT_GT(shape->get_instance(shape->add_object(&a)), before);
    // Forgets the local shapes before they go out of scope.
    shape->clear();
}

TEST_F(ExternClassTest, RegistrationRefusesConflicts) {
    LogRecorder log;
    ExternClass<Circle> derived;
    // Order matters: an own function added before the base hides the inherited one, while getName,
    // added after the base, is refused as a duplicate.
    derived.addFunction("area", &Circle::area);
    derived.addBaseClass(shape);
    derived.addFunction("getName", &Circle::getName);
    derived.addConstructor<const char *, float>();
    // The argument text doesn't make a constructor distinct; two with the same argument count
    // conflict.
    derived.addConstructor<const char *, float>(",1");
    derived.addBaseClass(shape);
    derived.addBaseClass(&derived);
    EXPECT_EQ(log.errors,
              "ExternClass::add_function(): \"getName\" function with 0 arguments is already "
              "defined\n"
              "ExternClass::add_constructor(): constructor with 2 arguments is already defined\n" +
                  std::string(String::format("ExternClass::addBaseClass(): %p base class is "
                                             "already defined\n",
                                             static_cast<void *>(shape))
                                  .get()) +
                  "ExternClass::addBaseClass(): it the same class\n");
    // The own area comes first and hides the inherited one.
    EXPECT_EQ(derived.get_function("area", 0), 0);
    // One own function plus the four of Shape makes five. The hidden area is still counted, it is
    // just found second.
    EXPECT_EQ(derived.get_num_functions(), 1 + shape->get_num_functions());
    EXPECT_EQ(derived.is_function("adopt"), 1);
    EXPECT_EQ(derived.is_function("Adopt"), 0);
    // Asking whether a function exists goes by name alone, but fetching it needs the argument
    // count too, and adopt takes one.
    EXPECT_EQ(scriptErrorOf([&] { derived.get_function("adopt", 0); }),
              std::string("ExternClass::get_function(): can't find \"adopt\" function with 0 "
                          "arguments in \"") +
                  typeName<Circle *>() + "\" class\n");
}

TEST_F(ExternClassTest, ClonesShareBindingsNotObjects) {
    Variable c = construct(circle_type, {text("c"), number(1.0f)});
    // The copy is never registered with an interpreter, so the test owns it.
    std::unique_ptr<ExternClassBase> copy(circle->clone());
    EXPECT_EQ(copy->get_num_functions(), circle->get_num_functions());
    EXPECT_EQ(copy->get_num_objects(), 0);
    // A type is recognised through the base class and regardless of const.
    EXPECT_EQ(copy->is_type(typeInfo<const Shape *>()), 1);
    // The clone points to the same base registry as the original, not to a clone of it.
    EXPECT_EQ(copy->get_base_class(typeInfo<Shape *>()), shape);
    EXPECT_EQ(copy->get_base_class(typeInfo<int *>()), nullptr);
}

TEST_F(ExternClassTest, MemoryUsageCountsTheTables) {
    Variable a = construct(shape_type, {text("a")});
    Variable b = construct(shape_type, {text("b")});
    // The deleted shape leaves its slot and record behind for reuse, so both still count, together
    // with their entries in the lists of free ones.
    shape->destructor(b.getObjectId(), b.getSerial(), &interpreter());
    // 2 slots, 1 object, 2 records, 1 free id and 1 free slot.
    EXPECT_EQ(shape->get_memory_usage(), 4 * 2 + int(sizeof(Shape)) + 12 * 2 + 4 * 2);
}

TEST_F(ExternClassTest, DeclarationsListConstructorsAndOwnFunctions) {
    // Inherited functions are left out, as the base is named in the heading. The argument text
    // ",1" isn't shown either, and scaledArea appears without its object parameter.
    EXPECT_STREQ(circle->get_info("Circle").get(), (std::string("class Circle : Shape {\n"
                                                                "\tCircle(string,float);\n"
                                                                "\tCircle(string);\n"
                                                                "\tfloat getRadius();\n"
                                                                "\tfloat area(float);\n"
                                                                "};\n"))
                                                       .c_str());
    ExternClass<Buffer> empty;
    EXPECT_STREQ(empty.get_info("Buffer").get(), "class Buffer {\n};\n");
}

// Scripts hold a saved shape, the engine's shape (an object record without saved data) and a
// managed one; all come back into a fresh interpreter with the same bindings.
TEST_F(ExternClassTest, SavedSectionsRestoreTablesAndObjects) {
    Variable kept = construct(shape_type, {text("kept")});
    Variable freed = construct(shape_type, {text("freed")});
    Variable engine = callExtern("engineShape");
    Variable managed(typeInfo<Shape *>(), new Shape("managed"), 1, 1);
    // Leaves a gap among the constructed objects, so the saved tables hold a free slot as well as
    // used ones.
    shape->destructor(freed.getObjectId(), freed.getSerial(), &interpreter());
    Variable round = construct(circle_type, {text("round"), number(1.0f)});
    // Viewing the circle as a Shape gives it a record in both classes.
    Variable as_shape = round;
    as_shape.setExternClassType("Shape");

    Buffer buffer;
    // The constructed objects of both classes are written before the records of either. The
    // restore below has to read in this same order.
    for (int i : {shape_type, circle_type}) {
        interpreter().extern_class(i)->save_constructed_objects(&buffer, &interpreter());
    }
    for (int i : {shape_type, circle_type}) {
        interpreter().extern_class(i)->save_objects(&buffer, &interpreter());
    }

    Assembler restored;
    auto *shape_copy = static_cast<ExternClass<Shape> *>(shape->clone());
    auto *circle_copy = static_cast<ExternClass<Circle> *>(circle->clone());
    // Ids from the first interpreter are used on this one too, so the classes have to be
    // registered in the same order to get the same ids.
    restored.interpreter.addExternClass("Shape", shape_copy);
    restored.interpreter.addExternClass("Circle", circle_copy);
    // Writing left the position at the end, so the restore has to start from the beginning again.
    buffer.seekSet(0);
    for (int i : {shape_type, circle_type}) {
        restored.interpreter.extern_class(i)->restore_constructed_objects(&buffer,
                                                                          &restored.interpreter);
    }
    for (int i : {shape_type, circle_type}) {
        restored.interpreter.extern_class(i)->restore_objects(&buffer, &restored.interpreter);
    }
    // The restore must use up exactly what was saved; bytes left over would mean the two sides
    // disagree on the format.
    EXPECT_EQ(buffer.tell(), buffer.getSize());
    auto *kept_copy =
        static_cast<Shape *>(shape_copy->get_object(kept.getObjectId(), kept.getSerial()));
    // Looked up with the id and serial from before the save, so handles saved elsewhere would
    // still find their object.
    ASSERT_NE(kept_copy, nullptr);
    EXPECT_EQ(kept_copy->name, "kept");
    // The count is restored from the saved data: no Variable refers to the copy yet.
    EXPECT_EQ(shape_copy->get_object_counter(kept.getObjectId()), 1);
    EXPECT_EQ(shape_copy->get_object(freed.getObjectId(), freed.getSerial()), nullptr);
    // The engine's shape was not constructed by the registry, so its record comes back with no
    // object behind it.
    EXPECT_EQ(shape_copy->get_object(engine.getObjectId(), engine.getSerial()), nullptr);
    auto *managed_copy =
        static_cast<Shape *>(shape_copy->get_object(managed.getObjectId(), managed.getSerial()));
    ASSERT_NE(managed_copy, nullptr);
    EXPECT_EQ(shape_copy->is_managed(managed_copy), 1);
    // Circle has no save functions: its slot comes back empty, not free; its records null.
    EXPECT_EQ(circle_copy->get_constructed_object(0), nullptr);
    EXPECT_EQ(circle_copy->get_object(round.getObjectId(), round.getSerial()), nullptr);
    // Null records keep their place, so the ids of the other objects don't shift.
    EXPECT_EQ(circle_copy->get_num_objects(), circle->get_num_objects());
}

TEST_F(ExternClassTest, AMismatchedSlotFailsTheRestore) {
    Buffer buffer;
    // Builds a section by hand: one slot holding a shape named "lost", followed by a number that
    // doesn't fit what the restore expects there.
    buffer.writeInt(1);
    buffer.writeUChar(1);
    buffer.writeString("lost");
    buffer.writeInt(5);
    buffer.seekSet(0);
    EXPECT_EQ(scriptErrorOf([&] { shape->restore_constructed_objects(&buffer, &interpreter()); }),
              std::string("ExternClass::restore_constructed_objects(): can't restore state in \"") +
                  typeName<Shape *>() + "\" class\n");
    // The shape was already created when the mismatch was found. The registry holds it, so
    // clearing deletes it, once.
    shape->clear();
    EXPECT_EQ(shapes::deleted, std::vector<std::string>{"lost"});
}

// The widest constructor (five arguments) and a method of eight, first argument first.
struct Digits {
    // Each argument becomes a decimal digit, so 1 to 5 give 12345 and arguments in the wrong order
    // would give another number.
    Digits(int a, int b, int c, int d, int e)
        : value(((((a * 10 + b) * 10 + c) * 10 + d) * 10) + e) {}
    long long value;
};
int appendDigits(Digits *digits, int a, int b, int c, int d, int e, int f, int g, int h) {
    // Adds the eight arguments as further digits: 12345 becomes 1234512345678, which needs the
    // long long.
    for (int v : {a, b, c, d, e, f, g, h}) {
        digits->value = digits->value * 10 + v;
    }
    // Keeps the last eight digits, 12345678, which fit in an int and show the order of the
    // method's own arguments.
    return int(digits->value % 100000000);
}

TEST(ExternClassArgumentsTest, ConstructorsOfFiveAndMethodsOfEightArguments) {
    Assembler as;
    auto *digits = new ExternClass<Digits>();
    digits->addConstructor<int, int, int, int, int>();
    digits->addFunction("append", &appendDigits);
    as.interpreter.addExternClass("Digits", digits);
    int type = as.interpreter.getExternClassID("Digits");
    int start = as.here();
    // Counting down puts 1 on top of the stack as the first argument.
    for (int v = 5; v >= 1; v--) {
        as.emit(Opcode::PUSH_C, {as.intConstant(v)});
    }
    as.emit(Opcode::NEW_EC, {type, digits->get_constructor(5)});
    int object = as.variable("object");
    as.emit(Opcode::POP_V, {object});
    for (int v = 8; v >= 1; v--) {
        as.emit(Opcode::PUSH_C, {as.intConstant(v)});
    }
    // The object goes on after its arguments, as method calls expect it on top.
    as.emit(Opcode::PUSH_V, {object});
    as.emit(Opcode::CALLECF, {type, digits->get_function("append", 8)});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 12345678);
    EXPECT_STREQ(digits->get_info("Digits").get(),
                 "class Digits {\n\tDigits(int,int,int,int,int);\n"
                 "\tint append(int,int,int,int,int,int,int,int);\n};\n");
}

// Objects that save themselves; a negative value refuses to save or to come back.
struct Counter {
    // A negative value returns before anything is written, so a refused save adds no bytes. Zero
    // is accepted.
    int saveState(Stream *s) const { return value >= 0 && s->writeInt(value); }
    int restoreState(Stream *s) {
        // The value is stored before it is judged; the zero returned for a negative one makes
        // ExternClassRestoreState raise an error.
        value = s->readInt();
        return value >= 0;
    }
    int value = 0;
};

TEST(ExternClassStateTest, ObjectsThatSaveThemselvesComeBack) {
    Counter counter{7};
    Buffer buffer;
    ExternClassSaveState(&buffer, &counter);
    buffer.seekSet(0);
    // The restored object is newly allocated and belongs to the caller.
    std::unique_ptr<Counter> copy(ExternClassRestoreState<Counter>(&buffer));
    EXPECT_EQ(copy->value, 7);
    counter.value = -1;
    EXPECT_EQ(scriptErrorOf([&] { ExternClassSaveState(&buffer, &counter); }),
              "ExternClassSaveState(): can't save object state\n");
    // Drops the saved 7, so that -5 is the first number the restore reads.
    buffer.clear();
    buffer.writeInt(-5);
    buffer.seekSet(0);
    EXPECT_EQ(scriptErrorOf([&] { ExternClassRestoreState<Counter>(&buffer); }),
              "ExternClassRestoreState(): can't restore object state\n");
}

// A fresh interpreter lists the core library in its registration order; the bindings of the
// engine follow in each section.
TEST_F(ExternClassTest, ExternInfoMatchesTheGoldenFile) {
    // Static because the interpreter belongs to the fixture and outlives the test body, while the
    // binding holds this variable's address.
    static float speed = 0.0f;
    interpreter().addExternVariable("speed", makeExternVariable(&speed));
    String info;
    interpreter().getExternInfo(info);
    // Opened as binary, so line ends are compared as they are. A file that can't be opened yields
    // an empty text and fails the comparison.
    std::ifstream file(VELORIN_SOURCE_DIR "/tests/script/extern_info.golden", std::ios::binary);
    std::string golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(info.get(), golden);
}

// One function and one method, under names of the same length.
unsigned int layoutHash(const char *function, const char *method) {
    // A new interpreter for each call, so the two names are the only difference between hashes.
    Interpreter interpreter;
    interpreter.addExternFunction(function, makeExternFunction(&shapes::makeUnit));
    auto *registry = new ExternClass<Shape>();
    registry->addFunction(method, &Shape::area);
    interpreter.addExternClass("Shape", registry);
    return interpreter.get_extern_layout_hash();
}

TEST(ExternLayoutTest, TheLayoutHashFollowsTheNames) {
    unsigned int hash = layoutHash("unit", "area");
    EXPECT_EQ(layoutHash("unit", "area"), hash);
    // The changed names hold the same letters in another order, so a hash that merely added up
    // characters or lengths would not notice them.
    EXPECT_NE(layoutHash("tinu", "area"), hash);
    EXPECT_NE(layoutHash("unit", "aera"), hash);
}

} // namespace

/*
 * Defines the four console variables behind the physics switches and hands their values out
 * through plain int functions, so callers need not know the ConsoleVariable type. The objects live
 * in an unnamed namespace, which makes the getters the only way to reach them by name from other
 * code. Each getter reads the variable again at every call and caches nothing.
 */
#include "physics/PhysicsConsoleVariables.h"

#include "corelib/ConsoleVariable.h"

namespace {

// Each variable enters the front of the global list, so they are defined in this order.
ConsoleVariable<int> physics_threaded(
    "physics_threaded",
    "multiple-threaded physics simulation toggle\n"
    "0 is not to use multiple-threaded physics simulation\n"
    "1 is to use multiple-threaded physics simulation with single thread\n"
    "2 is to use multiple-threaded physics simulation with multiple threads\n",
    1, 2, 0, 2);
ConsoleVariableBool physics_show_shapes("physics_show_shapes",
                                        "show body shapes\n"
                                        "0 is not to show body shapes\n"
                                        "1 is to show body shapes\n",
                                        1, 0);
ConsoleVariableBool physics_show_contacts("physics_show_contacts",
                                          "show body contacts\n"
                                          "0 is not to show body contacts\n"
                                          "1 is to show body contacts\n",
                                          1, 0);
// Being defined last, this one ends up ahead of the three above it in the list.
ConsoleVariableBool physics_show_joints("physics_show_joints",
                                        "show body joints\n"
                                        "0 is not to show body joints\n"
                                        "1 is to show body joints\n",
                                        1, 0);

} // namespace

// Two calls can differ if the console changes the variable in between, so code that needs one mode
// throughout should keep the result.
int getPhysicsThreaded() {
    return *physics_threaded.get();
}

int isPhysicsShowShapes() {
    return *physics_show_shapes.get();
}

int isPhysicsShowContacts() {
    return *physics_show_contacts.get();
}

int isPhysicsShowJoints() {
    return *physics_show_joints.get();
}

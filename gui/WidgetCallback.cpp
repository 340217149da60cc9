/*
 * Wraps a plain function in the callback class matching its signature, the overload being picked
 * by the argument types; the nothrow form of new turns a failed allocation into a null result.
 */
#include "gui/WidgetCallback.h"

#include <new>

WidgetCallbackBase *makeWidgetCallback(void (*function)()) {
    return new (std::nothrow) WidgetCallbackFunction(function);
}

WidgetCallbackBase *makeWidgetCallback(void (*function)(void *), void *data) {
    return new (std::nothrow) WidgetCallbackFunctionData(function, data);
}

WidgetCallbackBase *makeWidgetCallback(void (*function)(Widget *)) {
    return new (std::nothrow) WidgetCallbackFunctionWidget(function);
}

WidgetCallbackBase *makeWidgetCallback(void (*function)(Widget *, void *), void *data) {
    return new (std::nothrow) WidgetCallbackFunctionWidgetData(function, data);
}

/* WidgetCallback: GUI events bound to a member function of an engine object.
 *
 * A widget owns the callback set on it for an event, runs it with itself as the argument when
 * the event happens, and deletes it through the virtual destructor when another callback is set
 * for the same event. WidgetCallbackVoid<C> calls void C::f() and ignores the widget.
 */

#pragma once

class Widget;

class WidgetCallbackBase {
public:
    virtual ~WidgetCallbackBase() = default;
    virtual void run(Widget *widget) = 0;
};

template <class C>
class WidgetCallbackVoid : public WidgetCallbackBase {
public:
    WidgetCallbackVoid(C *object, void (C::*member)()) : object(object), member(member) {}

    void run(Widget *) override { (object->*member)(); }

private:
    C *object;
    void (C::*member)();
};

/* WidgetCallback: what a widget runs when one of its events happens.
 *
 * A widget keeps one callback object per event. When the event is raised the widget queues the
 * pair (callback, widget) in its Gui, which runs the queue after the frame's drawing: run gets
 * the widget that raised the event (for a drop, the widget that was dragged). The forms here
 * call a member function of an object (WidgetCallbackVoid<C> without arguments,
 * WidgetCallbackWidget<C> with the widget, WidgetCallbackWidgetData<C> with the widget and a
 * widget of its own) or a plain function, with or without the widget and a pointer of user
 * data; script callbacks derive from the same base.
 *
 * Rules of use:
 * - The widget owns the object it is given with Widget::setCallback and deletes it when it is
 *   replaced or when the widget goes; the functions and objects it calls are the caller's and
 *   must outlive it.
 * - makeWidgetCallback returns null when the object cannot be allocated.
 * - Main thread only.
 */

#pragma once

class Widget;

class WidgetCallbackBase {
public:
    WidgetCallbackBase() = default;
    virtual ~WidgetCallbackBase() = default;
    WidgetCallbackBase(const WidgetCallbackBase &) = delete;
    WidgetCallbackBase &operator=(const WidgetCallbackBase &) = delete;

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

template <class C>
class WidgetCallbackWidget : public WidgetCallbackBase {
public:
    WidgetCallbackWidget(C *object, void (C::*member)(Widget *))
        : object(object), member(member) {}

    void run(Widget *widget) override { (object->*member)(widget); }

private:
    C *object;
    void (C::*member)(Widget *);
};

template <class C>
class WidgetCallbackWidgetData : public WidgetCallbackBase {
public:
    WidgetCallbackWidgetData(C *object, void (C::*member)(Widget *, Widget *), Widget *data)
        : object(object), member(member), data(data) {}

    void run(Widget *widget) override { (object->*member)(widget, data); }

private:
    C *object;
    void (C::*member)(Widget *, Widget *);
    Widget *data;
};

class WidgetCallbackFunction : public WidgetCallbackBase {
public:
    explicit WidgetCallbackFunction(void (*function)()) : function(function) {}
    void run(Widget *) override { function(); }

private:
    void (*function)();
};

class WidgetCallbackFunctionData : public WidgetCallbackBase {
public:
    WidgetCallbackFunctionData(void (*function)(void *), void *data)
        : function(function), data(data) {}
    void run(Widget *) override { function(data); }

private:
    void (*function)(void *);
    void *data;
};

class WidgetCallbackFunctionWidget : public WidgetCallbackBase {
public:
    explicit WidgetCallbackFunctionWidget(void (*function)(Widget *)) : function(function) {}
    void run(Widget *widget) override { function(widget); }

private:
    void (*function)(Widget *);
};

class WidgetCallbackFunctionWidgetData : public WidgetCallbackBase {
public:
    WidgetCallbackFunctionWidgetData(void (*function)(Widget *, void *), void *data)
        : function(function), data(data) {}
    void run(Widget *widget) override { function(widget, data); }

private:
    void (*function)(Widget *, void *);
    void *data;
};

WidgetCallbackBase *makeWidgetCallback(void (*function)());
WidgetCallbackBase *makeWidgetCallback(void (*function)(void *), void *data);
WidgetCallbackBase *makeWidgetCallback(void (*function)(Widget *));
WidgetCallbackBase *makeWidgetCallback(void (*function)(Widget *, void *), void *data);

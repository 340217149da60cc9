/* GuiWatch: a pointer that a widget keeps to an object it uses but does not own (the sound or
 * ambient source a video follows, the node a sprite renders), which becomes null when that
 * object is destroyed.
 *
 * The object's class tells DestroyListeners from its destructor (every node does in Node's, an
 * ambient source in its own); one listener of the GUI then clears every watch that holds the
 * address. So a watch never leads to a deleted object, nor to another one made later at the
 * same address. GuiWatched is the typed form: it keeps the address under the class that tells
 * (Notifier: Node for every node class), which a derived pointer converts to.
 *
 * Rules of use: set and get on the main thread; the listener may clear a watch from the thread
 * that deletes its object, under the watches' lock. Watches are not copied.
 */

#pragma once

class GuiWatch {
public:
    GuiWatch() = default;
    ~GuiWatch();
    GuiWatch(const GuiWatch &) = delete;
    GuiWatch &operator=(const GuiWatch &) = delete;

    // Null forgets the object.
    void set(const void *value);
    const void *get() const { return object; }

private:
    static void destroyed(const void *value);
    // The list of the watches that hold an object.
    void link();
    void unlink();

    const void *object = nullptr;
    GuiWatch *previous = nullptr;
    GuiWatch *next = nullptr;
};

template <class Type, class Notifier = Type>
class GuiWatched {
public:
    void set(Type *value) { watch.set(static_cast<const Notifier *>(value)); }
    Type *get() const {
        auto *notifier = const_cast<Notifier *>(static_cast<const Notifier *>(watch.get()));
        return static_cast<Type *>(notifier);
    }

private:
    GuiWatch watch;
};

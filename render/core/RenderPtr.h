/* RenderPtr, RenderSmartPtr and RenderClearPtr: handles of render objects that the render
 * manager's caches do not share (terrain, grass, particles, billboards, the dynamic mesh of one
 * object, a GUI object's GUI, render targets, the texture of a TextureImage).
 *
 * Every live handle is registered with the engine's render manager, so that a lost graphics
 * device reaches the objects they hold: RenderManager::deviceLost calls lost() on each, which
 * frees the object's graphics-API resources and keeps its data (the object makes them again on
 * next use). A render target in a RenderClearPtr is deleted instead, as its contents are gone
 * anyway.
 *
 * - RenderPtr<Type>: the sole owner of its object; assignment from another one moves the object
 *   over and leaves that one empty.
 * - RenderSmartPtr<Type>: shared owners with one count; the last owner to go deletes the object.
 *   Each new handle draws a serial number per Type; a copy and an assignment take it with the
 *   object, so handles with equal serials hold the same object.
 * - RenderClearPtr<Type>: a RenderPtr whose object goes at a device loss.
 *
 * Rules of use:
 * - Main thread only: the shared count is a plain int. Only the registry is locked (the
 *   manager's spin lock), so handles may be made and dropped while the manager exists, or
 *   before and after it (they are then simply not registered). A handle leaves the manager it
 *   joined, even when the engine's manager has changed since; a manager that goes first lets
 *   its handles go.
 * - lost() does nothing for an empty handle. The types: RenderSmartPtr of MeshDynamic,
 *   Billboards and Terrain; RenderPtr of Grass, Particles, Gui, TextureImage and TextureRender;
 *   RenderClearPtr of TextureRender.
 */

#pragma once

#include <atomic>

class Billboards;
class Grass;
class Gui;
class MeshDynamic;
class Particles;
class RenderManager;
class Terrain;
class TextureImage;
class TextureRender;

class RenderPtrBase {
public:
    virtual ~RenderPtrBase() = default;
    RenderPtrBase(const RenderPtrBase &) = delete;
    RenderPtrBase &operator=(const RenderPtrBase &) = delete;

    // The device-lost hook.
    virtual void lost() = 0;

protected:
    RenderPtrBase() = default;

    void add_render_ptr();
    void remove_render_ptr();

private:
    friend class RenderManager;

    // The registry's links: the manager this handle is registered with, and its neighbours
    // there.
    RenderManager *manager = nullptr;
    RenderPtrBase *prev = nullptr;
    RenderPtrBase *next = nullptr;
};

// What a lost device does to each kind of held object.
void renderObjectLost(MeshDynamic *object);
void renderObjectLost(Billboards *object);
void renderObjectLost(Terrain *object);
void renderObjectLost(Grass *object);
void renderObjectLost(Particles *object);
void renderObjectLost(Gui *object);
void renderObjectLost(TextureImage *object);
void renderObjectLost(TextureRender *object);

template <class Type>
class RenderPtr : public RenderPtrBase {
public:
    explicit RenderPtr(Type *object = nullptr) : object(object) { add_render_ptr(); }
    RenderPtr(RenderPtr &&other) : RenderPtr(other.object) { other.object = nullptr; }
    ~RenderPtr() override {
        remove_render_ptr();
        delete object;
    }

    RenderPtr &operator=(RenderPtr &&other) {
        if (this != &other) {
            delete object;
            object = other.object;
            other.object = nullptr;
        }
        return *this;
    }

    // Deletes the held object and keeps the new one.
    void set(Type *value) {
        if (value != object)
            delete object;
        object = value;
    }
    Type *get() const { return object; }
    Type *operator->() const { return object; }

    void lost() override {
        if (object)
            renderObjectLost(object);
    }

protected:
    Type *object;
};

template <class Type>
class RenderClearPtr : public RenderPtr<Type> {
public:
    using RenderPtr<Type>::RenderPtr;

    void lost() override {
        RenderPtr<Type>::lost();
        delete this->object;
        this->object = nullptr;
    }
};

template <class Type>
class RenderSmartPtr : public RenderPtrBase {
public:
    explicit RenderSmartPtr(Type *object = nullptr)
        : object(object), count(object ? new int(1) : nullptr), serial(next_serial++) {
        add_render_ptr();
    }
    RenderSmartPtr(const RenderSmartPtr &other)
        : object(other.object), count(other.count), serial(other.serial) {
        add_render_ptr();
        if (count)
            ++*count;
    }
    ~RenderSmartPtr() override {
        remove_render_ptr();
        drop();
    }

    RenderSmartPtr &operator=(const RenderSmartPtr &other) {
        if (this == &other)
            return *this;
        drop();
        object = other.object;
        count = other.count;
        serial = other.serial;
        if (object) {
            if (count)
                ++*count;
            else
                count = new int(1);
        }
        return *this;
    }

    Type *get() const { return object; }
    Type *operator->() const { return object; }
    int getSerial() const { return serial; }
    // How many handles hold the object (0 for none).
    int getCount() const { return count ? *count : 0; }

    void lost() override {
        if (object)
            renderObjectLost(object);
    }

private:
    void drop() {
        if (count && --*count == 0) {
            delete object;
            delete count;
            object = nullptr;
            count = nullptr;
        }
    }

    Type *object;
    int *count;
    int serial;

    static inline std::atomic<int> next_serial = 0;
};

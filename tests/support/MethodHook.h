/* MethodHook: takes over one method of one real COM object (a Direct3D device or context) for
 * as long as it lives, to count its calls or to answer them with a scripted result.
 *
 * The object's table of virtual functions is copied, the method's entry in the copy replaced
 * and the object pointed at the copy; the destructor points it back at its own table. Other
 * objects of the same class keep the real table. The replacement is a free function with the
 * Windows calling convention that takes the object as its first argument and may call the
 * original (original<Function>()).
 *
 * Rules of use:
 * - size is the number of entries of the interface's table (its methods, those of its bases
 *   included); only that many are copied.
 * - The method is named as a pointer to member (&ID3D11DeviceContext::PSSetSamplers); its slot
 *   is read from it as GCC lays virtual member pointers out (the table offset plus one).
 * - One hook per object and method at a time; destroy (or restore) hooks in the reverse order
 *   of making them, and before the object is freed.
 */

#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class MethodHook {
public:
    template <class Object, class Method>
    MethodHook(Object *object, Method method, const void *replacement, int size)
        : table_slot(reinterpret_cast<void ***>(object)), saved(*table_slot),
          copy(saved, saved + size) {
        static_assert(sizeof(Method) == 2 * sizeof(uintptr_t));
        uintptr_t pointer = 0;
        memcpy(&pointer, &method, sizeof(pointer));
        slot = int((pointer - 1) / sizeof(void *));
        original_entry = copy[size_t(slot)];
        copy[size_t(slot)] = const_cast<void *>(replacement);
        *table_slot = copy.data();
    }
    ~MethodHook() { restore(); }
    MethodHook(const MethodHook &) = delete;
    MethodHook &operator=(const MethodHook &) = delete;

    template <class Function>
    Function original() const {
        return reinterpret_cast<Function>(original_entry);
    }
    int getSlot() const { return slot; }
    // Points the object back at its own table now, before the object goes (a replacement may
    // call it for its own hook); the destructor then leaves the object alone.
    void restore() {
        if (table_slot)
            *table_slot = saved;
        table_slot = nullptr;
    }

private:
    void ***table_slot;
    void **saved;
    std::vector<void *> copy;
    void *original_entry = nullptr;
    int slot = 0;
};

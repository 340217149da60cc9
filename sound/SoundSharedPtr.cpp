/*
 * Keeps the reference count in the sound manager in step with a handle's life, and looks its
 * sample up there. The constructors here end in grab and the destructor in release, while
 * assignment does both around the change of id. A resolved sample is stored with its frame number
 * under the lock, and get reads the pair without it.
 */
#include "sound/SoundSharedPtr.h"

#include "sound/SoundManager.h"

#include <type_traits>

template <class Type>
SoundSharedPtr<Type>::SoundSharedPtr(int index) : id(index) {
    grab();
}

template <class Type>
SoundSharedPtr<Type>::SoundSharedPtr(const SoundSharedPtr &ptr) : id(ptr.id) {
    grab();
}

template <class Type>
SoundSharedPtr<Type>::~SoundSharedPtr() {
    release();
}

template <class Type>
SoundSharedPtr<Type> &SoundSharedPtr<Type>::operator=(const SoundSharedPtr &ptr) {
    if (this == &ptr)
        return *this;
    // Both handles may name one entry; ptr's own reference then keeps it counted between this
    // release and the grab below.
    release();
    id = ptr.id;
    grab();
    SpinLockGuard guard(lock);
    cached.store(nullptr, std::memory_order_relaxed);
    frame.store(-1, std::memory_order_release);
    return *this;
}

// The pointer is published before the frame that vouches for it (see get).
template <class Type>
Type *SoundSharedPtr<Type>::resolve() const {
    SpinLockGuard guard(lock);
    int now = engine_globals.frame;
    Type *sample = cached.load(std::memory_order_relaxed);
    // Another thread may have resolved between get's miss and this lock. A null result never
    // counts as resolved, so the next call looks again.
    if (sample && frame.load(std::memory_order_relaxed) == now)
        return sample;
    SoundManager *manager = engine_globals.sound_manager;
    if (manager == nullptr)
        sample = nullptr;
    else if constexpr (std::is_same_v<Type, SampleStatic>)
        sample = manager->getSampleStatic(*this);
    else
        sample = manager->getSampleStream(*this);
    cached.store(sample, std::memory_order_relaxed);
    frame.store(now, std::memory_order_release);
    return sample;
}

template <class Type>
void SoundSharedPtr<Type>::grab() const {
    SoundManager *manager = engine_globals.sound_manager;
    if (id == -1 || manager == nullptr)
        return;
    if constexpr (std::is_same_v<Type, SampleStatic>)
        manager->grabSampleStatic(*this);
    else
        manager->grabSampleStream(*this);
}

template <class Type>
void SoundSharedPtr<Type>::release() const {
    SoundManager *manager = engine_globals.sound_manager;
    if (id == -1 || manager == nullptr)
        return;
    if constexpr (std::is_same_v<Type, SampleStatic>)
        manager->releaseSampleStatic(*this);
    else
        manager->releaseSampleStream(*this);
}

template class SoundSharedPtr<SampleStatic>;
template class SoundSharedPtr<SampleStream>;

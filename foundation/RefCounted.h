// Base of heap objects shared by several holders: a 32-bit reference count
// and a virtual self-destruction, so the release that drops the count to 0
// runs the most derived destructor.
//
// The system runs on one thread: the count is a plain counter.
#pragma once

#include <cstdint>

class qelRefCounted {
public:
    qelRefCounted() noexcept = default;
    // A copy is a new object with a holder of its own.
    qelRefCounted(const qelRefCounted&) noexcept {}
    qelRefCounted& operator=(const qelRefCounted&) noexcept { return *this; }
    virtual ~qelRefCounted() = default;

    // Extension slots; nothing in the system overrides or calls them.
    virtual void Hook(uintptr_t) {}
    virtual bool Accept(uintptr_t) { return true; }
    // Deletes the object (it must have been made with new).
    virtual void Destroy() { delete this; }

    // Count + 1; returns the object.
    qelRefCounted* AddRef() noexcept {
        ++refCount_;
        return this;
    }

    // Count - 1; at 0 the object destroys itself. Always returns null so a
    // holder can clear its pointer with the result: p = p->Release().
    qelRefCounted* Release() {
        if (--refCount_ == 0) Destroy();
        return nullptr;
    }

    // Stores this object into var after AddRef. With releasePrevious set and
    // a non-null previous value, releases that object and returns null;
    // otherwise returns the previous value for the caller to deal with.
    template <class T>
    T* AssignTo(T*& var, bool releasePrevious) {
        AddRef();
        T* previous = var;
        var = static_cast<T*>(this);
        if (releasePrevious && previous != nullptr) {
            static_cast<qelRefCounted*>(previous)->Release();
            return nullptr;
        }
        return previous;
    }

    uint32_t GetRefCount() const noexcept { return refCount_; }

private:
    uint32_t refCount_ = 1;
};

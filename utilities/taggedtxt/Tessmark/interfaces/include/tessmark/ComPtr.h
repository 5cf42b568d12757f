// The one holder of counted references: takes a reference when it takes an
// object, drops it when it lets go. Works with any type that has AddRef and
// Release (the module's DOM objects and the COM-style interfaces alike).
#ifndef TESSMARK_COMPTR_H
#define TESSMARK_COMPTR_H

#include "ComError.h"

#include <cstddef>
#include <utility>

namespace tessmark {

template <typename T> class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    /// Takes `p`, adding a reference.
    explicit ComPtr(T* p) noexcept : ptr_(p) { addRef(); }
    ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) { addRef(); }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <typename U> ComPtr(const ComPtr<U>& other) noexcept : ptr_(other.get()) { addRef(); }
    ~ComPtr() { release(); }

    /// Smart-pointer assignment: holding the same object again changes
    /// nothing; otherwise the new one gains a reference, the old one loses one.
    ComPtr& operator=(const ComPtr& other) noexcept { return assign(other.ptr_); }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(ptr_, std::exchange(other.ptr_, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    /// Holds `p`, adding a reference (nothing happens if it is already held).
    ComPtr& assign(T* p) noexcept {
        if (p != ptr_) {
            if (p)
                p->AddRef();
            T* old = std::exchange(ptr_, p);
            if (old)
                old->Release();
        }
        return *this;
    }
    /// Takes over a reference the caller already owns (no AddRef).
    static ComPtr adopt(T* p) noexcept {
        ComPtr holder;
        holder.ptr_ = p;
        return holder;
    }
    /// Lets go: the field is null before the object's Release runs.
    void reset() noexcept {
        T* old = std::exchange(ptr_, nullptr);
        if (old)
            old->Release();
    }
    /// Hands the reference to the caller.
    [[nodiscard]] T* detach() noexcept { return std::exchange(ptr_, nullptr); }

    T* get() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }
    /// Calling through an empty holder raises E_POINTER.
    T* operator->() const {
        if (!ptr_)
            throw ComError(E_POINTER, "null reference");
        return ptr_;
    }
    T& operator*() const { return *operator->(); }

    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return !a.ptr_; }

private:
    void addRef() noexcept {
        if (ptr_)
            ptr_->AddRef();
    }
    void release() noexcept {
        if (ptr_)
            ptr_->Release();
    }

    T* ptr_ = nullptr;
};

} // namespace tessmark

#endif // TESSMARK_COMPTR_H

// The IUnknown side of a test sink or provider: the module only borrows
// these objects and promises to call none of IUnknown's operations on them.
// Each call is counted and noted on Promises(), then answered by `Base`, the
// host kit's class the object is built on.
#ifndef TESSMARK_TESTS_KIT_BORROWED_H
#define TESSMARK_TESTS_KIT_BORROWED_H

#include "PromiseLog.h"

#include <tessmark/TessmarkHost.h>

#include <cstdint>

namespace testkit {

template <typename Base> class Borrowed : public Base {
public:
    HRESULT QueryInterface(const GUID& riid, void** ppv) override {
        NoteReference("the module never calls QueryInterface on a borrowed object");
        return Base::QueryInterface(riid, ppv);
    }
    tessmark::RefCount AddRef() override {
        NoteReference("the module never references a borrowed object");
        return Base::AddRef();
    }
    tessmark::RefCount Release() override {
        NoteReference("the module never releases a borrowed object");
        return Base::Release();
    }

    /// IUnknown (and other never-called) operations the module called.
    int ReferenceCalls() const { return referenceCalls_; }
    /// Every promise the module broke on this object.
    PromiseLog& Promises() { return promises_; }

protected:
    /// Counts a call the module should never make, and notes it as broken.
    void NoteReference(const char* what) {
        ++referenceCalls_;
        promises_.Check(false, what);
    }

private:
    int referenceCalls_ = 0;
    PromiseLog promises_;
};

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_BORROWED_H

// The object base over a list of two interfaces: each is found under its own
// identifier, IUnknown is one pointer of its own, every answer counts, and
// the last Release deletes the object.
#include "Tessmark/ObjectBase.h"

#include <gtest/gtest.h>

namespace {

using tessmark::Implements;
using tessmark::ObjectBase;

class IFirst : public IUnknown {
public:
    virtual int First() = 0;

protected:
    // Protected and not virtual: nobody can delete through an interface pointer, so the object's
    // life ends through Release().
    ~IFirst() = default;
};

// A second interface with its own IUnknown base. An object with both has more than one IUnknown
// inside it, which is why the identity pointer needs testing at all.
class ISecond : public IUnknown {
public:
    virtual int Second() = 0;

protected:
    ~ISecond() = default;
};

// The three identifiers differ only in their last byte, 8, 9 and 10, so a comparison that stopped
// short of the end would confuse them.
constexpr GUID IID_IFirst = {0x1u, 0x2u, 0x3u, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID IID_ISecond = {0x1u, 0x2u, 0x3u, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr GUID IID_IOther = {0x1u, 0x2u, 0x3u, {1, 2, 3, 4, 5, 6, 7, 10}};

class TwoFaced final : public ObjectBase<TwoFaced, Implements<IFirst, IID_IFirst>,
                                         Implements<ISecond, IID_ISecond>> {
public:
    // The flag belongs to the test and must outlive the object, since the destructor writes to it.
    // That write is how a test sees the deletion without touching freed memory.
    explicit TwoFaced(bool& deleted) : deleted(deleted) {}
    ~TwoFaced() { deleted = true; }
    int First() override { return 1; }
    int Second() override { return 2; }

private:
    bool& deleted;
};

TEST(ObjectBaseTest, AnswersEachInterfaceAndOneIdentity) {
    bool deleted = false;
    // A new object starts with no references; the first successful query gives it its first one.
    auto* object = new TwoFaced(deleted);
    void* first = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IFirst, &first), S_OK);
    EXPECT_EQ(first, static_cast<IFirst*>(object));
    // A void pointer may only be cast back to the interface that was asked for, as each base can
    // lie at a different address in the object.
    EXPECT_EQ(static_cast<IFirst*>(first)->First(), 1);

    void* second = nullptr;
    ASSERT_EQ(static_cast<IFirst*>(first)->QueryInterface(IID_ISecond, &second), S_OK);
    EXPECT_EQ(second, static_cast<ISecond*>(object));
    EXPECT_EQ(static_cast<ISecond*>(second)->Second(), 2);

    void* identityFromFirst = nullptr;
    void* identityFromSecond = nullptr;
    ASSERT_EQ(static_cast<IFirst*>(first)->QueryInterface(IID_IUnknown, &identityFromFirst), S_OK);
    ASSERT_EQ(static_cast<ISecond*>(second)->QueryInterface(IID_IUnknown, &identityFromSecond),
              S_OK);
    EXPECT_EQ(identityFromFirst, identityFromSecond);
    EXPECT_NE(identityFromFirst, first);
    EXPECT_NE(identityFromFirst, second);

    // Four answers, four references, whichever interface drops them.
    auto* unknown = static_cast<IUnknown*>(identityFromFirst);
    EXPECT_EQ(unknown->Release(), 3u);
    EXPECT_EQ(static_cast<ISecond*>(second)->Release(), 2u);
    EXPECT_EQ(static_cast<IFirst*>(first)->Release(), 1u);
    EXPECT_FALSE(deleted);
    // This drops the last reference and deletes the object, so every pointer above dangles from
    // here on and only the flag may be read.
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_TRUE(deleted);
}

TEST(ObjectBaseTest, RefusesOtherIdentifiersAndANullOut) {
    bool deleted = false;
    auto* object = new TwoFaced(deleted);
    // Takes the one reference that the final Release() gives back. If a refused query had counted,
    // that call would return more than 0 and the object would stay alive.
    object->AddRef();
    // Starts non-null so that the null after the refusal is seen to be written.
    void* out = object;
    EXPECT_EQ(object->QueryInterface(IID_IOther, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IFirst, nullptr), E_INVALIDARG);
    EXPECT_EQ(object->Release(), 0u) << "a refused query adds no reference";
    EXPECT_TRUE(deleted);
}

} // namespace

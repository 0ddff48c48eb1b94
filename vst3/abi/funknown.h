// The base of the VST3 binary interface: fixed-width types, result codes, 16-byte interface ids and
// FUnknown.
//
// Invariants: every interface declared in this folder is a pure abstract class without a virtual
// destructor whose table starts with queryInterface, addRef, release, then its own methods in
// declaration order; ids hold the four 32-bit words of their text form, each most significant byte
// first (the byte order of every non-Windows host).
#pragma once

#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TSize = int64;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using tchar = char16;
using TChar = char16;
using FIDString = const char8*;
using CString = const char8*;
using UCoord = int32;
using TUID = char[16];

enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// A 16-byte class or interface id.
class FUID {
public:
    constexpr FUID() : bytes_{} {}
    constexpr FUID(uint32 w1, uint32 w2, uint32 w3, uint32 w4) : bytes_{} {
        const uint32 words[4] = {w1, w2, w3, w4};
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b) bytes_[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
    }
    const char* data() const { return bytes_; }
    // True when the 16 bytes at `other` equal this id; a null pointer matches nothing.
    bool equals(const void* other) const { return other && std::memcmp(bytes_, other, 16) == 0; }
    void copy_to(void* out) const { std::memcpy(out, bytes_, 16); }
    bool operator==(const FUID& o) const { return std::memcmp(bytes_, o.bytes_, 16) == 0; }

private:
    char bytes_[16];
};
static_assert(sizeof(FUID) == 16);

class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
    static constexpr FUID iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
};

// Hands out `object` as interface I when `iid` names I (or FUnknown when `also_unknown`), adding a
// reference. Returns true when it answered.
template <typename I, typename T>
bool answer_interface(const TUID iid, void** obj, T* object) {
    if (!I::iid.equals(iid)) return false;
    I* as = static_cast<I*>(object);
    as->addRef();
    *obj = as;
    return true;
}

// Smart holder of one counted reference.
template <typename I>
class IPtr {
public:
    IPtr() = default;
    // Adopts `p` without adding a reference.
    static IPtr adopt(I* p) {
        IPtr r;
        r.p_ = p;
        return r;
    }
    // Shares `p`, adding a reference.
    explicit IPtr(I* p) : p_(p) {
        if (p_) p_->addRef();
    }
    IPtr(const IPtr& o) : IPtr(o.p_) {}
    IPtr(IPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    IPtr& operator=(IPtr o) noexcept {
        I* t = p_;
        p_ = o.p_;
        o.p_ = t;
        return *this;
    }
    ~IPtr() {
        if (p_) p_->release();
    }
    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    I* p_ = nullptr;
};

// Asks `unknown` for interface I; an empty holder when it has none.
template <typename I>
IPtr<I> query(FUnknown* unknown) {
    void* obj = nullptr;
    if (!unknown || unknown->queryInterface(I::iid.data(), &obj) != kResultOk || !obj) return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

}  // namespace Steinberg

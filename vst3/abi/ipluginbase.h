// IPluginBase and the plug-in factory interfaces 1 to 3 with the class and factory descriptions a
// host reads. Sizes and offsets are pinned for x86-64 (natural alignment, no packing).
#pragma once

#include <cstddef>

#include "vst3/abi/funknown.h"

namespace Steinberg {

// Lets a host list the classes a plug-in module offers, create them by id, and bracket an object's
// working life with initialize and terminate. The host asks countClasses for the number, reads one
// description per index, and passes the 16-byte cid found there to createInstance. Factories 2 and
// 3 each extend the one before, so the older method table is a prefix of the newer and a newer
// pointer serves where an older one is expected. The descriptions are plain structs shared across
// the binary boundary, so both sides must agree on every offset.
class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
    static constexpr FUID iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};
};

// The layout has no padding: 64 + 256 + 128 bytes of text put flags at 448, and its four bytes end
// the struct at 452.
struct PFactoryInfo {
    enum FactoryFlags : int32 {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4,
    };
    static constexpr int kURLSize = 256, kEmailSize = 128, kNameSize = 64;
    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);

// cid holds raw id bytes, not text. The fields pack without gaps as 16 + 4 + 32 + 64 = 116.
struct PClassInfo {
    enum ClassCardinality : int32 { kManyInstances = 0x7FFFFFFF };
    static constexpr int kCategorySize = 32, kNameSize = 64;
    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);

enum ComponentFlags : uint32 { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

// Keeps the PClassInfo layout for its first 116 bytes and appends the new fields after name, so
// the shared fields sit at the same offsets in both.
struct PClassInfo2 {
    static constexpr int kCategorySize = 32, kNameSize = 64, kVendorSize = 64, kVersionSize = 64,
                         kSubCategoriesSize = 128;
    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
              offsetof(PClassInfo2, sdkVersion) == 376);

// Only name, vendor, version and sdkVersion widen to 16-bit units; category and subCategories stay
// 8-bit. The wider name moves classFlags from 116 to 180, and the four widened fields add 4 * 64 =
// 256 bytes in all, taking 440 to 696.
struct PClassInfoW {
    static constexpr int kCategorySize = 32, kNameSize = 64, kVendorSize = 64, kVersionSize = 64,
                         kSubCategoriesSize = 128;
    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char16 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char16 vendor[kVendorSize];
    char16 version[kVersionSize];
    char16 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both ids are typed as strings but carry 16 raw bytes that may include zeros, so string
    // functions must not measure or copy them. The object comes back through obj as the interface
    // iid names, with a reference the caller has to release.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
    static constexpr FUID iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};
};

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
    static constexpr FUID iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
    static constexpr FUID iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};
};

}  // namespace Steinberg

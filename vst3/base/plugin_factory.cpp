/*
 * Answers a host's questions about the registered classes and makes instances of them.
 * registerClass appends entries to one vector, and the index a host passes to the info calls is
 * the position in it, checked in one place by entry. createInstance searches the same vector by
 * class id instead of by index. The object's own count comes from FObject, while the host context
 * is a separate reference that the destructor gives back.
 */
#include "vst3/base/plugin_factory.h"

#include <cstring>

#include "vst3/base/strings.h"

namespace Steinberg {

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : info_(info) {}

CPluginFactory::~CPluginFactory() {
    if (host_context_) host_context_->release();
}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context) {
    if (!create) return false;
    try {
        classes_.push_back(ClassEntry{info, create, context});
    } catch (...) {
        return false;
    }
    return true;
}

// The pointer aims into the vector, so it holds only until the next registerClass, which may move
// the entries.
const CPluginFactory::ClassEntry* CPluginFactory::entry(int32 index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= classes_.size()) return nullptr;
    return &classes_[static_cast<std::size_t>(index)];
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    *info = info_;
    return kResultOk;
}

int32 CPluginFactory::countClasses() { return static_cast<int32>(classes_.size()); }

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    if (!info) return kInvalidArgument;
    const ClassEntry* e = entry(index);
    if (!e) return kInvalidArgument;
    // Clearing the whole struct first leaves no stale host bytes in the parts the copies below do
    // not fill.
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, e->info.cid, sizeof(TUID));
    info->cardinality = e->info.cardinality;
    std::memcpy(info->category, e->info.category, sizeof(info->category));
    std::memcpy(info->name, e->info.name, sizeof(info->name));
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info) return kInvalidArgument;
    const ClassEntry* e = entry(index);
    if (!e) return kInvalidArgument;
    *info = e->info;
    return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!info) return kInvalidArgument;
    const ClassEntry* e = entry(index);
    if (!e) return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    try {
        std::memcpy(info->cid, e->info.cid, sizeof(TUID));
        info->cardinality = e->info.cardinality;
        std::memcpy(info->category, e->info.category, sizeof(info->category));
        // The fixed arrays may be full and lack a zero, so strnlen stops at the array's size
        // instead of running into the next field.
        const auto text = [](const char8* s, std::size_t n) { return std::string_view(s, strnlen(s, n)); };
        // Only name, vendor, version and sdkVersion become UTF-16; category and subCategories stay
        // byte strings and are copied as they are. A name too long for its array is cut at a whole
        // character.
        copy_utf8_to_utf16(text(e->info.name, sizeof(e->info.name)), info->name);
        info->classFlags = e->info.classFlags;
        std::memcpy(info->subCategories, e->info.subCategories, sizeof(info->subCategories));
        copy_utf8_to_utf16(text(e->info.vendor, sizeof(e->info.vendor)), info->vendor);
        copy_utf8_to_utf16(text(e->info.version, sizeof(e->info.version)), info->version);
        copy_utf8_to_utf16(text(e->info.sdkVersion, sizeof(e->info.sdkVersion)), info->sdkVersion);
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kInvalidArgument;
    for (const ClassEntry& e : classes_) {
        // The id is compared as raw bytes over the full TUID, because it may contain zeros and is
        // no text despite its FIDString type. The first match decides, so a second class
        // registered under the same id is not reached.
        if (std::memcmp(e.info.cid, cid, sizeof(TUID)) != 0) continue;
        FUnknown* instance = e.create(e.context);
        if (!instance) return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        // Drops the reference that create returned. After a successful query the caller's
        // reference is the one left, count 2 down to 1; after a failed one this frees the new
        // object.
        instance->release();
        if (result != kResultOk) *obj = nullptr;
        return result;
    }
    return kNoInterface;
}

tresult CPluginFactory::setHostContext(FUnknown* context) {
    // The new context is counted before the old one is let go, so passing the same context again
    // cannot drop its last reference in between. Null just clears the stored one.
    if (context) context->addRef();
    if (host_context_) host_context_->release();
    host_context_ = context;
    return kResultOk;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (FUnknown::iid.equals(iid) || IPluginFactory::iid.equals(iid) || IPluginFactory2::iid.equals(iid) ||
        IPluginFactory3::iid.equals(iid)) {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    return kNoInterface;
}

}  // namespace Steinberg

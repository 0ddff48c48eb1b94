// CPluginFactory: the factory a module hands to the host, with its registered classes.
//
// Classes are registered once while the factory is built, before the host sees it; afterwards the
// list is only read, so the host may call from any thread.
#pragma once

#include <vector>

#include "vst3/base/fobject.h"
#include "vst3/abi/ipluginbase.h"

namespace Steinberg {

// Makes a new object holding one reference, or null (never throws).
using CreateFunction = FUnknown* (*)(void* context);

class CPluginFactory final : public FObject, public IPluginFactory3 {
public:
    explicit CPluginFactory(const PFactoryInfo& info);
    ~CPluginFactory() override;

    // Adds a class; false when memory runs out.
    bool registerClass(const PClassInfo2& info, CreateFunction create, void* context = nullptr);

    // [any thread]
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override;
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    // [any thread] A new instance of class `cid` as interface `iid`: kResultOk, kNoInterface for an
    // unknown class or interface, kOutOfMemory when the class could not make one.
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    // [main thread] Keeps the host's context (a reference); the classes here do not need it.
    tresult setHostContext(FUnknown* context) override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

    FUnknown* hostContext() const { return host_context_; }

private:
    struct ClassEntry {
        PClassInfo2 info;
        CreateFunction create;
        void* context;
    };
    const ClassEntry* entry(int32 index) const;

    PFactoryInfo info_;
    std::vector<ClassEntry> classes_;
    FUnknown* host_context_ = nullptr;  // counted reference
};

}  // namespace Steinberg

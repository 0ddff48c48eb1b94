// Our own IMessage and IAttributeList, used when the host cannot make a message for us.
//
// Attributes live in an ordered map by name; every setter replaces the value of its name. Nothing
// here is meant for the audio thread (the setters allocate).
#pragma once

#include <map>
#include <string>
#include <variant>

#include "vst3/base/fobject.h"
#include "vst3/abi/ivstmessage.h"

namespace Steinberg::Vst {

class HostAttributeList final : public FObject, public IAttributeList {
public:
    tresult setInt(AttrID id, int64 value) override;
    tresult getInt(AttrID id, int64& value) override;
    tresult setFloat(AttrID id, double value) override;
    tresult getFloat(AttrID id, double& value) override;
    tresult setString(AttrID id, const TChar* string) override;
    tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) override;
    tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) override;
    tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

private:
    using Value = std::variant<int64, double, std::u16string, std::string>;  // string: binary bytes
    template <typename T>
    tresult set(AttrID id, T value);
    std::map<std::string, Value> values_;
};

class HostMessage final : public FObject, public IMessage {
public:
    HostMessage();
    ~HostMessage() override;

    FIDString getMessageID() override { return id_.c_str(); }
    void setMessageID(FIDString id) override;
    IAttributeList* getAttributes() override { return attributes_; }

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

private:
    std::string id_;
    HostAttributeList* attributes_;  // owned reference
};

}  // namespace Steinberg::Vst

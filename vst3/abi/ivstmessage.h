// Messages between the two halves of a plug-in: IAttributeList, IMessage, IConnectionPoint; and
// IHostApplication, through which a host makes messages for the plug-in.
#pragma once

#include "vst3/abi/vsttypes.h"

namespace Steinberg::Vst {

// Carries private data between the processing and controller halves without either holding a
// direct pointer to the other's class. A sender obtains an IMessage, sets its id, fills the
// attribute list, and the peer receives it in notify. The host joins the two ends with connect and
// may stand between them.
class IAttributeList : public FUnknown {
public:
    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // The size is in bytes, not in 16-bit units: a String128 buffer is passed as 256.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    // Hands back a pointer instead of filling a caller's buffer, so the receiver must not free it
    // and should copy what it wants to keep.
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
    static constexpr FUID iid{0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4};
};

class IMessage : public FUnknown {
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;
    static constexpr FUID iid{0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613};
};

class IConnectionPoint : public FUnknown {
public:
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
    static constexpr FUID iid{0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1};
};

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(String128 name) = 0;
    // The ids are non-const arrays, so a constant FUID has to be copied into a local TUID before
    // the call.
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
    static constexpr FUID iid{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5};
};

}  // namespace Steinberg::Vst

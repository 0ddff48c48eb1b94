// IComponent: the processing side's buses, activation and state, with BusInfo and RoutingInfo.
#pragma once

#include <cstddef>

#include "vst3/abi/ibstream.h"
#include "vst3/abi/ipluginbase.h"
#include "vst3/abi/vsttypes.h"

namespace Steinberg::Vst {

// Describes the processing half of a plug-in to the host: which buses it has, whether they are on,
// and how its state is saved and restored. The host takes a count per media type and direction
// from getBusCount, and the indices below that count are the ones getBusInfo and activateBus
// accept.
struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    // 128 units of 16 bits fill 256 bytes, from offset 12 up to busType at 268.
    String128 name;
    BusType busType;
    uint32 flags;
};
static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12 &&
              offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12);

class IComponent : public IPluginBase {
public:
    // The array parameter is really a char pointer, so the caller must supply room for 16 bytes.
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    static constexpr FUID iid{0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802};
};

}  // namespace Steinberg::Vst

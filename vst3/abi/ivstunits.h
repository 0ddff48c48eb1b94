// IUnitInfo: the plug-in's unit tree (this plug-in has only the root unit) and program lists.
#pragma once

#include <cstddef>

#include "vst3/abi/ibstream.h"
#include "vst3/abi/vsttypes.h"

namespace Steinberg::Vst {

// Plain structs and an abstract interface let a host walk units and program lists: it asks for a
// count, then passes an index and a struct to fill. EditControllerEx1 implements it with one unit
// and zero program lists.
struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
// Two 4-byte ids put name at 8; its 128 two-byte characters take 256 bytes, so programListId lands
// at 264.
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 && offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);

// Each method's place here fixes its table slot after FUnknown's three, so reordering or inserting
// one breaks binary callers.
class IUnitInfo : public FUnknown {
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    // String128 decays to a pointer here, so the callee cannot see the buffer's size.
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
    // Changing any word makes answer_interface reject hosts' requests for this interface.
    static constexpr FUID iid{0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1};
};

}  // namespace Steinberg::Vst

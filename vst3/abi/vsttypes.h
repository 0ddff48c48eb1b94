// The value types of the Vst namespace and the speaker arrangements this plug-in speaks.
#pragma once

#include "vst3/abi/funknown.h"

namespace Steinberg::Vst {

using String128 = TChar[128];
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using KnobMode = int32;
using NoteExpressionTypeID = uint32;
using NoteExpressionValue = double;
using AttrID = const char*;

enum MediaTypes : MediaType { kAudio = 0, kEvent = 1 };
enum BusDirections : BusDirection { kInput = 0, kOutput = 1 };
enum BusTypes : BusType { kMain = 0, kAux = 1 };
enum IoModes : IoMode { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

namespace SpeakerArr {
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = 1 << 19;  // the centre speaker
inline constexpr SpeakerArrangement kStereo = 3;      // left and right
}  // namespace SpeakerArr

// Number of speakers (set bits) of an arrangement.
inline int32 speaker_count(SpeakerArrangement a) {
    int32 n = 0;
    for (; a; a &= a - 1) ++n;
    return n;
}

inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;

}  // namespace Steinberg::Vst

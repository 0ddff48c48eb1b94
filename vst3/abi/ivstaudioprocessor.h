// IAudioProcessor with its setup, buffers and process data; the transport context; and
// IProcessContextRequirements. Sizes and offsets are pinned for x86-64.
#pragma once

#include <cstddef>

#include "vst3/abi/ivstevents.h"
#include "vst3/abi/ivstparameterchanges.h"
#include "vst3/abi/vsttypes.h"

namespace Steinberg::Vst {

// Defines the calls and memory blocks through which a host drives audio processing. The host
// settles bus arrangements and sample size, hands over a ProcessSetup, switches processing on, and
// then calls process with one ProcessData per block. That struct only points at the block's audio
// buffers, parameter changes, events and transport context. IProcessContextRequirements runs the
// other way: the plug-in answers with a mask of the transport data it wants.
struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

// The state mask says which optional fields carry a value, so a reader tests kTempoValid before
// using tempo, for example. sampleRate and projectTimeSamples have no bit of their own in the
// mask.
struct ProcessContext {
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };
    // Four bytes of padding follow, because the double after it needs 8-byte alignment; that is
    // why sampleRate sits at 8.
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    // Ends at byte 108; four bytes of tail padding bring the size to 112, a multiple of 8.
    int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16 &&
              offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, timeSigDenominator) == 84 &&
              offsetof(ProcessContext, chord) == 88 && offsetof(ProcessContext, smpteOffsetSubframes) == 92 &&
              offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104);

// Three int32 fields end at 12, so sampleRate is aligned up to 16 and the struct ends at 24.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers {
    int32 numChannels;
    // One bit per channel, with bit 0 for the first: a stereo bus with both channels silent
    // carries 3.
    uint64 silenceFlags;
    // Both pointers occupy the same eight bytes. The symbolicSampleSize in force decides which one
    // may be read; using the other would take floats for doubles or the reverse.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);

class IParameterChanges;
class IEventList;

// Five int32 fields take 20 bytes and four bytes of padding align the first pointer to 24; seven
// pointers of 8 bytes then end the struct at 80.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    // Counts buses, that is entries in the inputs array; the channels of a bus are counted by its
    // own numChannels.
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, numOutputs) == 16 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72);

class IAudioProcessor : public FUnknown {
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    // kNoTail and kInfiniteTail mark the two ends of the range; values between them are a length
    // in samples.
    virtual uint32 getTailSamples() = 0;
    static constexpr FUID iid{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D};
};

class IProcessContextRequirements : public FUnknown {
public:
    // These bits do not line up with ProcessContext::StatesAndFlags: tempo is bit 6 (64) here but
    // bit 10 (1024) there, so a mask of one kind cannot be tested with constants of the other.
    enum Flags : uint32 {
        kNeedSystemTime = 1 << 0,
        kNeedContinousTimeSamples = 1 << 1,
        kNeedProjectTimeMusic = 1 << 2,
        kNeedBarPositionMusic = 1 << 3,
        kNeedCycleMusic = 1 << 4,
        kNeedSamplesToNextClock = 1 << 5,
        kNeedTempo = 1 << 6,
        kNeedTimeSignature = 1 << 7,
        kNeedChord = 1 << 8,
        kNeedFrameRate = 1 << 9,
        kNeedTransportState = 1 << 10,
    };
    virtual uint32 getProcessContextRequirements() = 0;
    static constexpr FUID iid{0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0};
};

}  // namespace Steinberg::Vst

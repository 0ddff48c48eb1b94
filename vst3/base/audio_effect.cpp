/*
 * Implements the plug-in side's shared behaviour in three layers: host context and peer
 * connection, then bus lists and component defaults, then audio setup and interface lookup. Buses
 * are added by the add functions, and the count, info, activation and arrangement calls all read
 * or change those same four lists. Termination drops the buses, the peer and the host context, and
 * the destructor repeats the reference cleanup for objects that were not terminated. Several calls
 * only give a neutral or not-implemented answer, which a derived class replaces where it has
 * something to do.
 */
#include "vst3/base/audio_effect.h"

#include <algorithm>
#include <new>

#include "vst3/base/message.h"

namespace Steinberg::Vst {

namespace {
// Copies a bus name into the host's 128-unit field without allocating; cut at a unit boundary that
// does not split a surrogate pair.
void copy_name(const std::u16string& name, String128 out) {
    // 127 leaves room for the terminator in the 128-unit field.
    std::size_t n = std::min<std::size_t>(name.size(), 127);
    // Applies only when the name was cut. With 200 units, n starts at 127; if unit 126 is a high
    // surrogate its partner is lost, so n drops to 126 and the terminator goes there.
    if (n < name.size() && n > 0 && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
    for (std::size_t i = 0; i < n; ++i) out[i] = name[i];
    out[n] = 0;
}
}  // namespace

// Harmless after an earlier terminate, since base_terminate nulls both pointers and so releases
// each reference once.
ComponentBase::~ComponentBase() { base_terminate(); }

tresult ComponentBase::base_initialize(FUnknown* context) {
    // The new reference is taken before the old one is dropped: if the same context is passed
    // again, releasing first could destroy it. A null context simply clears the stored one.
    if (context) context->addRef();
    if (host_context_) host_context_->release();
    host_context_ = context;
    return kResultOk;
}

tresult ComponentBase::base_terminate() {
    if (peer_) {
        peer_->release();
        peer_ = nullptr;
    }
    if (host_context_) {
        host_context_->release();
        host_context_ = nullptr;
    }
    return kResultOk;
}

tresult ComponentBase::connect(IConnectionPoint* other) {
    if (!other) return kInvalidArgument;
    // One peer at a time: a second connect is refused, even with the same object, so the single
    // reference in peer_ is not overwritten and leaked.
    if (peer_) return kResultFalse;
    other->addRef();
    peer_ = other;
    return kResultOk;
}

tresult ComponentBase::disconnect(IConnectionPoint* other) {
    // Only the peer held now can be disconnected; a stranger or a repeated call changes nothing.
    if (!peer_ || other != peer_) return kResultFalse;
    peer_->release();
    peer_ = nullptr;
    return kResultOk;
}

tresult ComponentBase::notify(IMessage*) { return kResultFalse; }

// Prefers a message made by the host and falls back to a local HostMessage when there is no
// context, no IHostApplication or no object from it. The caller receives the reference and must
// release it; the result is null if the fallback cannot be allocated.
IMessage* ComponentBase::allocateMessage() {
    if (IPtr<IHostApplication> host = query<IHostApplication>(host_context_)) {
        void* obj = nullptr;
        TUID cid, iid;
        // createInstance wants writable arrays, and the interface id doubles as the class id here.
        IMessage::iid.copy_to(cid);
        IMessage::iid.copy_to(iid);
        if (host->createInstance(cid, iid, &obj) == kResultOk && obj) return static_cast<IMessage*>(obj);
    }
    return new (std::nothrow) HostMessage;
}

// Delivers within this call and returns the peer's own answer. The message is not released here,
// so the sender still owns its reference.
tresult ComponentBase::sendMessage(IMessage* message) {
    if (!message) return kInvalidArgument;
    if (!peer_) return kResultFalse;
    return peer_->notify(message);
}

tresult Component::initialize(FUnknown* context) { return base_initialize(context); }

tresult Component::terminate() {
    // Emptying the lists lets a later initialize add its buses again without duplicates.
    removeAllBusses();
    return base_terminate();
}

tresult Component::getControllerClassId(TUID classId) {
    if (!classId) return kInvalidArgument;
    if (!has_controller_class_) return kResultFalse;
    controller_class_.copy_to(classId);
    return kResultOk;
}

tresult Component::setIoMode(IoMode) { return kNotImplemented; }

// Any direction other than kInput selects the outputs. An unknown media type counts 0, which makes
// every index out of range in getBusInfo and activateBus, so their non-audio branches see only
// event buses.
int32 Component::getBusCount(MediaType type, BusDirection dir) {
    if (type == kAudio) return static_cast<int32>(dir == kInput ? audio_inputs_.size() : audio_outputs_.size());
    if (type == kEvent) return static_cast<int32>(dir == kInput ? event_inputs_.size() : event_outputs_.size());
    return 0;
}

tresult Component::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    if (index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    const std::size_t i = static_cast<std::size_t>(index);
    // Clears the whole struct first, so the part of the name field behind the terminator holds
    // zeros rather than what the host left there.
    bus = BusInfo{};
    bus.mediaType = type;
    bus.direction = dir;
    if (type == kAudio) {
        const AudioBus& b = dir == kInput ? audio_inputs_[i] : audio_outputs_[i];
        bus.channelCount = speaker_count(b.arrangement);
        copy_name(b.name, bus.name);
        bus.busType = b.type;
        bus.flags = b.flags;
    } else {
        const EventBus& b = dir == kInput ? event_inputs_[i] : event_outputs_[i];
        bus.channelCount = b.channels;
        copy_name(b.name, bus.name);
        bus.busType = b.type;
        bus.flags = b.flags;
    }
    return kResultOk;
}

tresult Component::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

// Changes only the active mark; the flags that getBusInfo reports, kDefaultActive included, stay
// as they were when the bus was added.
tresult Component::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    if (index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    const std::size_t i = static_cast<std::size_t>(index);
    if (type == kAudio)
        (dir == kInput ? audio_inputs_ : audio_outputs_)[i].active = state != 0;
    else
        (dir == kInput ? event_inputs_ : event_outputs_)[i].active = state != 0;
    return kResultOk;
}

tresult Component::setActive(TBool) { return kResultOk; }
tresult Component::setState(IBStream*) { return kNotImplemented; }
tresult Component::getState(IBStream*) { return kNotImplemented; }

namespace {
// Turns a failed allocation into false so that no exception leaves the add functions from here;
// push_back leaves the list as it was in that case.
template <typename Bus>
bool add_bus(std::vector<Bus>& list, Bus bus) {
    try {
        list.push_back(std::move(bus));
    } catch (...) {
        return false;
    }
    return true;
}
}  // namespace

bool Component::addAudioInput(std::u16string name, SpeakerArrangement arrangement, BusType type, uint32 flags) {
    // The initial active mark follows the flags: kDefaultActive (1) starts the bus on, while
    // kIsControlVoltage alone (2) starts it off. The other three add functions do the same.
    return add_bus(audio_inputs_, AudioBus{std::move(name), type, flags, (flags & BusInfo::kDefaultActive) != 0,
                                           arrangement});
}
bool Component::addAudioOutput(std::u16string name, SpeakerArrangement arrangement, BusType type, uint32 flags) {
    return add_bus(audio_outputs_, AudioBus{std::move(name), type, flags, (flags & BusInfo::kDefaultActive) != 0,
                                            arrangement});
}
bool Component::addEventInput(std::u16string name, int32 channels, BusType type, uint32 flags) {
    return add_bus(event_inputs_,
                   EventBus{std::move(name), type, flags, (flags & BusInfo::kDefaultActive) != 0, channels});
}
bool Component::addEventOutput(std::u16string name, int32 channels, BusType type, uint32 flags) {
    return add_bus(event_outputs_,
                   EventBus{std::move(name), type, flags, (flags & BusInfo::kDefaultActive) != 0, channels});
}

void Component::removeAllBusses() {
    audio_inputs_.clear();
    audio_outputs_.clear();
    event_inputs_.clear();
    event_outputs_.clear();
}

// All checks come before the first write, so a refused request leaves every arrangement untouched.
// Fewer buses than exist is accepted: with two inputs and numIns 1, only the first changes.
tresult AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) {
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
    if (static_cast<std::size_t>(numIns) > audio_inputs_.size() ||
        static_cast<std::size_t>(numOuts) > audio_outputs_.size())
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i) audio_inputs_[static_cast<std::size_t>(i)].arrangement = inputs[i];
    for (int32 i = 0; i < numOuts; ++i) audio_outputs_[static_cast<std::size_t>(i)].arrangement = outputs[i];
    return kResultTrue;
}

tresult AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    const std::vector<AudioBus>& list = dir == kInput ? audio_inputs_ : audio_outputs_;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return kInvalidArgument;
    arr = list[static_cast<std::size_t>(index)].arrangement;
    return kResultOk;
}

// Accepting only 32-bit samples means processing code works with channelBuffers32.
tresult AudioEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult AudioEffect::setupProcessing(ProcessSetup& setup) {
    // Keeps a copy, because the host's struct need not outlive the call.
    process_setup_ = setup;
    return kResultOk;
}

tresult AudioEffect::setProcessing(TBool) { return kResultOk; }

tresult AudioEffect::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // One pointer answers all three ids, since the IComponent table begins with those of
    // IPluginBase and FUnknown. Going through IComponent also picks one FUnknown among the several
    // bases, so identity comparisons by the host give a stable result.
    if (FUnknown::iid.equals(iid) || IPluginBase::iid.equals(iid) || IComponent::iid.equals(iid)) {
        IComponent* as = this;
        as->addRef();
        *obj = as;
        return kResultOk;
    }
    if (answer_interface<IAudioProcessor>(iid, obj, this)) return kResultOk;
    if (answer_interface<IProcessContextRequirements>(iid, obj, this)) return kResultOk;
    if (answer_interface<IConnectionPoint>(iid, obj, this)) return kResultOk;
    // Also reached for a null iid, which matches none of the ids above; obj has already been
    // cleared by then.
    return kNoInterface;
}

}  // namespace Steinberg::Vst

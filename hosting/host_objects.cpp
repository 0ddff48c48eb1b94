/*
 * Backs the objects a plug-in calls into with growing containers: vectors for parameter points and
 * events, a string for stream bytes. Parameter data enters through ParameterChanges, which finds
 * or makes one ValueQueue per id and appends points to it, and is read back by index. Where a
 * container grows, an allocation failure becomes a result code or null, so the exception does not
 * reach the plug-in.
 */
#include "hosting/host_objects.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vst3/base/message.h"
#include "vst3/base/strings.h"

namespace Steinberg::Hosting {

namespace {
template <typename I, typename T>
tresult answer(const TUID iid, void** obj, T* self) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (FUnknown::iid.equals(iid) || I::iid.equals(iid)) {
        I* as = self;
        as->addRef();
        *obj = as;
        return kResultOk;
    }
    return kNoInterface;
}
}  // namespace

tresult ValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    sampleOffset = points_[static_cast<std::size_t>(index)].first;
    value = points_[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

// Two points at one offset both stay; index is written only on success.
tresult ValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) {
    try {
        points_.emplace_back(sampleOffset, value);
    } catch (...) {
        return kOutOfMemory;
    }
    index = getPointCount() - 1;
    return kResultOk;
}

tresult ValueQueue::queryInterface(const TUID iid, void** obj) { return answer<Vst::IParamValueQueue>(iid, obj, this); }

Vst::IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return &queues_[static_cast<std::size_t>(index)];
}

// The linear search keeps one queue per id. The returned pointer holds only until another queue is
// added or the list is cleared, since growth can move the queues.
Vst::IParamValueQueue* ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index) {
    for (std::size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i].getParameterId() == id) {
            index = static_cast<int32>(i);
            return &queues_[i];
        }
    }
    try {
        queues_.emplace_back(id);
    } catch (...) {
        return nullptr;
    }
    index = getParameterCount() - 1;
    return &queues_.back();
}

// index receives the queue's place, then the point's, and neither is used. If no queue can be
// made, the point is dropped.
void ParameterChanges::add(Vst::ParamID id, int32 offset, Vst::ParamValue value) {
    int32 index = 0;
    if (Vst::IParamValueQueue* q = addParameterData(id, index)) q->addPoint(offset, value, index);
}

tresult ParameterChanges::queryInterface(const TUID iid, void** obj) {
    return answer<Vst::IParameterChanges>(iid, obj, this);
}

tresult EventList::getEvent(int32 index, Vst::Event& e) {
    if (index < 0 || index >= getEventCount()) return kInvalidArgument;
    e = events[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Vst::Event& e) {
    try {
        events.push_back(e);
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult EventList::queryInterface(const TUID iid, void** obj) { return answer<Vst::IEventList>(iid, obj, this); }

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (!buffer || numBytes < 0) return kInvalidArgument;
    // Clamped at 0 because seek may leave position past the end. With 10 bytes, position 8 and 4
    // requested, n is 2; a short read still returns kResultOk.
    const int64 available = std::max<int64>(0, static_cast<int64>(bytes.size()) - position);
    const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
    if (n > 0) std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
    position += n;
    if (numBytesRead) *numBytesRead = n;
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (!buffer || numBytes < 0) return kInvalidArgument;
    try {
        const std::size_t end = static_cast<std::size_t>(position) + static_cast<std::size_t>(numBytes);
        // With 10 bytes, position 8 and 4 to write, end is 12: two bytes are overwritten and two
        // added. After a seek past the end, resize fills the gap with zeros.
        if (end > bytes.size()) bytes.resize(end);
    } catch (...) {
        return kOutOfMemory;
    }
    std::memcpy(bytes.data() + position, buffer, static_cast<std::size_t>(numBytes));
    position += numBytes;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    // An unknown mode gets base 0 here and is refused by the next check, before position changes.
    const int64 base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? static_cast<int64>(bytes.size()) : 0;
    if (mode < kIBSeekSet || mode > kIBSeekEnd || base + pos < 0) return kInvalidArgument;
    position = base + pos;
    if (result) *result = position;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
    if (!pos) return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult MemoryStream::queryInterface(const TUID iid, void** obj) { return answer<IBStream>(iid, obj, this); }

tresult HostApplication::getName(Vst::String128 name) {
    if (!name) return kInvalidArgument;
    copy_utf8_to_utf16(name_, name, 128);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID cid, TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!Vst::IMessage::iid.equals(cid)) return kNoInterface;
    auto* message = new (std::nothrow) Vst::HostMessage;
    if (!message) return kOutOfMemory;
    const tresult r = message->queryInterface(iid, obj);
    // Drops the reference from new; after a successful query the caller's own reference keeps the
    // message alive.
    message->release();
    return r;
}

tresult HostApplication::queryInterface(const TUID iid, void** obj) {
    return answer<Vst::IHostApplication>(iid, obj, this);
}

}  // namespace Steinberg::Hosting

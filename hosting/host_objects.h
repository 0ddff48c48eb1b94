// The host's side of the objects a plug-in is handed: parameter changes for one process call, an
// event list, a memory stream, and a host application that makes messages.
//
// Nothing here is meant for a real-time thread of a host: the lists grow as needed.
#pragma once

#include <string>
#include <vector>

#include "vst3/base/fobject.h"
#include "vst3/abi/ibstream.h"
#include "vst3/abi/ivstevents.h"
#include "vst3/abi/ivstmessage.h"
#include "vst3/abi/ivstparameterchanges.h"

namespace Steinberg::Hosting {

class ValueQueue final : public Vst::IParamValueQueue {
public:
    explicit ValueQueue(Vst::ParamID id) : id_(id) {}
    Vst::ParamID getParameterId() override { return id_; }
    int32 getPointCount() override { return static_cast<int32>(points_.size()); }
    tresult getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
    // Points are kept in the order given.
    tresult addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override;
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }  // owned by its ParameterChanges
    uint32 release() override { return 1; }

private:
    Vst::ParamID id_;
    std::vector<std::pair<int32, Vst::ParamValue>> points_;
};

class ParameterChanges final : public Vst::IParameterChanges {
public:
    int32 getParameterCount() override { return static_cast<int32>(queues_.size()); }
    Vst::IParamValueQueue* getParameterData(int32 index) override;
    // The queue of `id`, made on first use.
    Vst::IParamValueQueue* addParameterData(const Vst::ParamID& id, int32& index) override;
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }  // lives on the host's stack
    uint32 release() override { return 1; }

    // Adds one point to the queue of `id`.
    void add(Vst::ParamID id, int32 offset, Vst::ParamValue value);
    void clear() { queues_.clear(); }

private:
    std::vector<ValueQueue> queues_;
};

class EventList final : public Vst::IEventList {
public:
    int32 getEventCount() override { return static_cast<int32>(events.size()); }
    tresult getEvent(int32 index, Vst::Event& e) override;
    tresult addEvent(Vst::Event& e) override;
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    std::vector<Vst::Event> events;
};

// A growable byte stream in memory.
class MemoryStream final : public FObject, public IBStream {
public:
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult seek(int64 pos, int32 mode, int64* result) override;
    tresult tell(int64* pos) override;
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }
    std::string bytes;
    int64 position = 0;
};

// Answers getName and makes messages (IMessage) for the plug-in.
class HostApplication final : public FObject, public Vst::IHostApplication {
public:
    explicit HostApplication(std::string name) : name_(std::move(name)) {}
    tresult getName(Vst::String128 name) override;
    tresult createInstance(TUID cid, TUID iid, void** obj) override;
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return ref_add(); }
    uint32 release() override { return ref_release(); }

private:
    std::string name_;
};

}  // namespace Steinberg::Hosting

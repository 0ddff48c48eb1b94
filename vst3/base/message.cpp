/*
 * Implements a message made of an id and a list of typed attributes. The setters all store through
 * the set template, which replaces an earlier value under the same id even if its type differs. A
 * getter succeeds only when the stored type is the one it asks for, without converting between
 * integer and float. HostMessage owns its attribute list through one counted reference.
 */
#include "vst3/base/message.h"

#include <cstring>
#include <new>

namespace Steinberg::Vst {

template <typename T>
tresult HostAttributeList::set(AttrID id, T value) {
    if (!id) return kInvalidArgument;
    try {
        values_[id] = Value(std::move(value));
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult HostAttributeList::setInt(AttrID id, int64 value) { return set(id, value); }
tresult HostAttributeList::setFloat(AttrID id, double value) { return set(id, value); }

tresult HostAttributeList::setString(AttrID id, const TChar* string) {
    if (!string) return kInvalidArgument;
    try {
        // The string is built before set is entered, so set's own handler cannot catch a failed
        // allocation here; the outer try does.
        return set(id, std::u16string(string));
    } catch (...) {
        return kOutOfMemory;
    }
}

tresult HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
    if (!data && sizeInBytes > 0) return kInvalidArgument;
    try {
        // The explicit length keeps zero bytes inside the data.
        return set(id, std::string(static_cast<const char*>(data), sizeInBytes));
    } catch (...) {
        return kOutOfMemory;
    }
}

tresult HostAttributeList::getInt(AttrID id, int64& value) {
    if (!id) return kInvalidArgument;
    const auto it = values_.find(id);
    if (it == values_.end() || !std::holds_alternative<int64>(it->second)) return kResultFalse;
    value = std::get<int64>(it->second);
    return kResultOk;
}

tresult HostAttributeList::getFloat(AttrID id, double& value) {
    if (!id) return kInvalidArgument;
    const auto it = values_.find(id);
    if (it == values_.end() || !std::holds_alternative<double>(it->second)) return kResultFalse;
    value = std::get<double>(it->second);
    return kResultOk;
}

tresult HostAttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes) {
    if (!id || !string) return kInvalidArgument;
    const auto it = values_.find(id);
    if (it == values_.end() || !std::holds_alternative<std::u16string>(it->second)) return kResultFalse;
    const std::u16string& text = std::get<std::u16string>(it->second);
    const std::size_t capacity = sizeInBytes / sizeof(TChar);
    // Must come before the subtraction below, since capacity - 1 would wrap to a huge unsigned
    // value.
    if (capacity == 0) return kInvalidArgument;
    // Long text is cut, yet the call still succeeds: 10 bytes hold 5 units, so "Gains" comes back
    // as "Gain" plus the terminator.
    const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(string, text.data(), n * sizeof(TChar));
    string[n] = 0;
    return kResultOk;
}

tresult HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
    if (!id) return kInvalidArgument;
    const auto it = values_.find(id);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return kResultFalse;
    const std::string& bytes = std::get<std::string>(it->second);
    // The caller gets a pointer into the stored value, not a copy; it is valid only until that
    // attribute is replaced or the list is destroyed.
    data = bytes.data();
    sizeInBytes = static_cast<uint32>(bytes.size());
    return kResultOk;
}

tresult HostAttributeList::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (answer_interface<IAttributeList>(iid, obj, this)) return kResultOk;
    if (FUnknown::iid.equals(iid)) {
        addRef();
        *obj = static_cast<IAttributeList*>(this);
        return kResultOk;
    }
    return kNoInterface;
}

HostMessage::HostMessage() : attributes_(new HostAttributeList) {}

// Gives up the reference the list was created with; a holder that added its own keeps the list
// alive beyond the message.
HostMessage::~HostMessage() { attributes_->release(); }

void HostMessage::setMessageID(FIDString id) {
    try {
        id_ = id ? id : "";
    } catch (...) {
        // With no result code to return, a failed allocation shows only as an empty id.
        id_.clear();
    }
}

tresult HostMessage::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (answer_interface<IMessage>(iid, obj, this)) return kResultOk;
    if (FUnknown::iid.equals(iid)) {
        addRef();
        *obj = static_cast<IMessage*>(this);
        return kResultOk;
    }
    return kNoInterface;
}

}  // namespace Steinberg::Vst

// jsfx::KeyQueue: the typed keys waiting for the draw section, oldest first, at most 256.
//
// Invariant: a fixed ring; pushing onto a full queue drops the oldest key; nothing allocates.
#pragma once

#include <array>
#include <cstdint>

namespace jsfx {

class KeyQueue {
public:
    static constexpr int capacity = 256;

    void push(int32_t code) {
        if (count_ == capacity) pop();
        codes_[static_cast<std::size_t>((head_ + count_) % capacity)] = code;
        ++count_;
    }
    // The oldest key, removed; 0 when the queue is empty.
    int32_t pop() {
        if (count_ == 0) return 0;
        const int32_t code = codes_[static_cast<std::size_t>(head_)];
        head_ = (head_ + 1) % capacity;
        --count_;
        return code;
    }
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { head_ = count_ = 0; }

private:
    std::array<int32_t, capacity> codes_{};
    int head_ = 0;
    int count_ = 0;
};

}  // namespace jsfx

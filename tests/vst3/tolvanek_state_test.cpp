// The state chunk of a fresh TOLVANEK instance: its exact length and fields, and a save / load / save
// cycle through a second fresh instance that gives the same bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "controller_fixture.h"
#include "vst3/state_chunk.h"

namespace {

using namespace ctl_test;

// Saves the state of a newly initialised processor, then checks it field by field and by reloading
// it. One helper builds the instance, saves, discards it and hands back the bytes; two readers
// pick numbers out of them at fixed offsets in the machine's own byte order. The round trip loads
// those bytes into a second instance before saving again.
int32_t i32_at(const std::string& s, std::size_t at) {
    int32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// Copied with memcpy because an offset such as 20 is not a multiple of 8.
double f64_at(const std::string& s, std::size_t at) {
    double v;
    std::memcpy(&v, s.data() + at, 8);
    return v;
}

std::string fresh_state() {
    use_empty_folders();
    auto* p = new jsfx::vst3::Processor(jsfx::vst3::plugin_record());
    EXPECT_EQ(p->initialize(nullptr), kResultOk);
    MemoryStream out;
    EXPECT_EQ(p->getState(&out), kResultOk);
    p->terminate();
    p->release();
    return out.data;
}

TEST(TolvanekState, FreshInstanceChunk) {
    const std::string chunk = fresh_state();
    ASSERT_EQ(chunk.size(), 280u);
    EXPECT_EQ(chunk.substr(0, 8), "JSFXVST3");
    EXPECT_EQ(i32_at(chunk, 8), 1);
    ASSERT_EQ(i32_at(chunk, 12), 18);
    const double defaults[18] = {0, 1, 0, 0, 0, 1, 20, 20000, 100, 0, 4, 0, 4, 7, 0, -6, 1, 50};
    for (int i = 0; i < 18; ++i) {
        // Each entry takes 12 bytes, a 4-byte id and an 8-byte value. For i = 17 the id is at 220
        // and the value at 224, so the list ends at 232.
        EXPECT_EQ(i32_at(chunk, 16 + 12 * i), i + 1);
        EXPECT_EQ(f64_at(chunk, 20 + 12 * i), defaults[i]) << i + 1;
    }
    // The 40 matches the gap after it: 232 + 4 + 40 = 276, and the last 4 bytes bring the length
    // to 280.
    EXPECT_EQ(i32_at(chunk, 232), 40);
    EXPECT_EQ(i32_at(chunk, 276), 0);
}

TEST(TolvanekState, SaveLoadSaveGivesTheSameBytes) {
    const std::string saved = fresh_state();
    auto* p = new jsfx::vst3::Processor(jsfx::vst3::plugin_record());
    ASSERT_EQ(p->initialize(nullptr), kResultOk);
    MemoryStream in(saved);
    ASSERT_EQ(p->setState(&in), kResultOk);
    MemoryStream again;
    ASSERT_EQ(p->getState(&again), kResultOk);
    EXPECT_EQ(again.data, saved);
    p->terminate();
    p->release();
}

}  // namespace

// The shared instance and the registry: ids, lookups after destruction, lifetime through the
// controller's reference, and concurrent initialize / destroy / lookup (run under ThreadSanitizer
// by `make tsan`).
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "tests/vst3/vst3_fixture.h"
#include "vst3/shared.h"

namespace vst3_test {
namespace {

// Two processors live at once must hold different ids, and b equals a + 1 only because nothing
// else initializes a processor between the two constructions.
TEST(Registry, ConsecutiveProcessorsGetConsecutiveIdsAndLookupsFindThem) {
    EchoProcessor first, second;
    const int64_t a = first->instance()->registry_id, b = second->instance()->registry_id;
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(jsfx::vst3::find_shared(b), second->instance());
    EXPECT_FALSE(jsfx::vst3::find_shared(b + 1000));  // never handed out
    EXPECT_FALSE(jsfx::vst3::find_shared(-1));
}

TEST(Registry, InstanceOutlivesItsProcessorButCannotBeFoundAgain) {
    std::shared_ptr<jsfx::vst3::Shared> held;
    int64_t id = -1;
    {
        EchoProcessor proc;
        id = proc->instance()->registry_id;
        held = jsfx::vst3::find_shared(id);  // what the controller does on "jsfx.shared"
        ASSERT_TRUE(held);
    }
    // The held reference keeps the object alive here, so the lookup must fail because the
    // processor is gone, not because the memory is.
    EXPECT_FALSE(jsfx::vst3::find_shared(id));
    // Declared after held, so the mutex is unlocked before the reference that may be the last one
    // drops.
    std::lock_guard<std::mutex> lock(held->mutex);  // still usable
    // Slider numbers start at 1 while the program's array starts at 0, hence slider[0] below.
    held->host.set_slider(1, true, 0.5);
    EXPECT_EQ(held->host.program().slider[0], 0.5);
}

TEST(Registry, FreshInstanceDefaults) {
    auto s = std::make_shared<jsfx::vst3::Shared>(std::make_unique<EchoProgram>(), echo_descriptor());
    EXPECT_EQ(s->latency.load(), 0.0);
    EXPECT_EQ(s->tail.load(), 0.0);
    EXPECT_EQ(s->current_edit.load(), 0);
    EXPECT_EQ(s->pending_edit.load(), -1);
    EXPECT_EQ(s->next_edit, 1);
    EXPECT_EQ(s->registry_id, 0);
    EXPECT_FALSE(s->wait.load());
    EXPECT_FALSE(s->latency_changed.load());
    EXPECT_EQ(s->host.program().gfx, nullptr);  // linked by the processor, not here
}

// Threads alternate by the parity of t + r, so in any round half the threads create and destroy
// while the other half look up recent ids.
TEST(RegistryConcurrency, ManyThreadsInitializeDestroyAndLookUp) {
    constexpr int threads = 8, rounds = 40;
    std::mutex ids_mutex;
    std::set<int64_t> ids;
    std::atomic<int64_t> highest{0};
    std::atomic<int> dead_found{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                if ((t + r) % 2 == 0) {
                    auto* p = new jsfx::vst3::Processor(echo_record());
                    // An ASSERT in this lambda would only return from it, so a failure aborts the
                    // whole run.
                    if (p->initialize(nullptr) != kResultOk) std::abort();
                    const int64_t id = p->instance()->registry_id;
                    {
                        std::lock_guard<std::mutex> lock(ids_mutex);
                        if (!ids.insert(id).second) std::abort();
                    }
                    int64_t h = highest.load();
                    // A failed exchange reloads h, so the loop ends once another thread has stored
                    // a higher id: with id 12 and h reloaded as 15, nothing is written.
                    while (id > h && !highest.compare_exchange_weak(h, id)) {
                    }
                    // The id is in highest before this release, so lookups in other threads can
                    // overlap the destruction.
                    p->release();
                    if (jsfx::vst3::find_shared(id)) ++dead_found;
                } else {
                    const int64_t h = highest.load();
                    // Covers up to nine recent ids, clamped at 0: h = 20 gives 12 to 20, h = 5
                    // gives 0 to 5.
                    for (int64_t id = h > 8 ? h - 8 : 0; id <= h; ++id) {
                        if (auto s = jsfx::vst3::find_shared(id)) {
                            std::lock_guard<std::mutex> lock(s->mutex);
                            if (s->registry_id != id) std::abort();
                        }
                    }
                }
            }
        });
    }
    for (std::thread& t : pool) t.join();
    EXPECT_EQ(dead_found.load(), 0);
    // 40 rounds is even, so each thread creates 20 times: 8 * 40 / 2 = 160 distinct ids.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(threads * rounds / 2));
}

}  // namespace
}  // namespace vst3_test

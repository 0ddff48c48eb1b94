/*
 * Drives one program either a whole buffer at a time or sample by sample; in the second way
 * begin_block must come first, since run_sample adds the offset it stores.
 */
#include "hosting/offline_host.h"

#include <algorithm>
#include <memory>

#include "runtime/block_runner.h"

namespace tolvanek {

OfflineHost::OfflineHost(double sample_rate, int32_t max_block)
    : host_(std::make_unique<TOLVANEK_Program>(), *TOLVANEK_Program::get_descriptor()),
      program_(static_cast<TOLVANEK_Program*>(&host_.program())),
      max_block_(std::max<int32_t>(1, max_block)) {
    // The rate is set before init runs, so the init section starts with it.
    host_.set_rate(sample_rate, max_block_);
    host_.run_init(true);
}

void OfflineHost::begin_block(int32_t frames) { offset_ = jsfx::begin_program_block(host_, 2, frames, nullptr); }

void OfflineHost::run_sample(double& left, double& right) {
    program_->spl[0] = left + offset_;
    program_->spl[1] = right + offset_;
    program_->run_sample();
    left = program_->spl[0];
    right = program_->spl[1];
}

void OfflineHost::process(const double* in_left, const double* in_right, double* out_left, double* out_right,
                          int64_t frames) {
    // With max_block_ 1024, 2500 frames run as 1024, 1024 and 452. The constructor's minimum of 1
    // keeps this loop advancing.
    for (int64_t start = 0; start < frames; start += max_block_) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(max_block_, frames - start));
        const double* in[2] = {in_left + start, in_right + start};
        double* out[2] = {out_left + start, out_right + start};
        jsfx::run_program_block(host_, in, 2, out, 2, count, nullptr, nullptr);
    }
}

}  // namespace tolvanek

#include "hosting/offline_host.h"

#include <algorithm>
#include <memory>

namespace tolvanek {

OfflineHost::OfflineHost(double sample_rate, int32_t max_block)
    : host_(std::make_unique<TOLVANEK_Program>(), *TOLVANEK_Program::get_descriptor()),
      program_(static_cast<TOLVANEK_Program*>(&host_.program())),
      max_block_(std::max<int32_t>(1, max_block)) {
    host_.set_rate(sample_rate, max_block_);
    host_.run_init(true);
}

void OfflineHost::begin_block(int32_t frames) {
    if (host_.init_pending()) host_.run_init(false);
    if (host_.sliders_changed()) {
        host_.clear_sliders_changed();
        program_->run_slider();
    }
    program_->samplesblock = frames;
    program_->num_ch = 2;
    program_->run_block();
}

void OfflineHost::run_sample(double& left, double& right) {
    const double offset = program_->ext_nodenorm > 0.5 ? 0.0 : 1e-16;
    program_->spl[0] = left + offset;
    program_->spl[1] = right + offset;
    program_->run_sample();
    left = program_->spl[0];
    right = program_->spl[1];
}

void OfflineHost::process(const double* in_left, const double* in_right, double* out_left, double* out_right,
                          int64_t frames) {
    for (int64_t start = 0; start < frames; start += max_block_) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(max_block_, frames - start));
        begin_block(count);
        for (int32_t i = 0; i < count; ++i) {
            double l = in_left[start + i];
            double r = in_right[start + i];
            run_sample(l, r);
            out_left[start + i] = l;
            out_right[start + i] = r;
        }
    }
}

}  // namespace tolvanek

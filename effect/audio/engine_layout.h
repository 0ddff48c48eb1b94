// The engine's memory layout, named once: the first slot of every buffer (the left channel's copy of a
// per-channel buffer; the right channel's lies `right_channel_offset` higher), the room each buffer has
// up to the next, the inner layout of a harmony voice's block, the ring sizes, and the engine numbers.
//
// The init section sets the script's base variables from these constants on every run; the kernels
// size their typed views (slot_view.h) by the rooms, so a view never reaches into the next buffer.
#pragma once

#include <cstdint>

namespace tolvanek::layout {

inline constexpr double right_channel_offset = 1048576;

// First slots (left channel for per-channel buffers).
inline constexpr double fb = 65536, fs = 131072, st = 196608, stn = 262144, in = 327680, wa = 344064,
                        ws = 360448, mag = 376832, ph = 385032, pph = 393232, inst = 401432, rot = 409632,
                        pkl = 417832, pks = 426032, pkr = 434232, own = 442432, yr = 450632, yi = 458832,
                        pp = 467032, ppv = 475232, tgp = 483432, magp = 491632, done = 499832, hv = 508032,
                        hk = 524432, ola = 540832, oq = 544928, sin = 546976, sw = 555168, smag = 563360,
                        sph = 567460, spph = 571560, soph = 575660, spk = 579760, snew = 583860, fci = 587960,
                        fcs = 588216, fch = 588472, xob = 588728, xos = 588792, dry = 588920, rot2 = 605304,
                        ola2 = 613504, oq2 = 617600, octd = 619648, tfb = 655360, trg = 720896, tx = 721920,
                        tn = 722944, tlp = 723968, tk = 723984, harm = 2000000, hdelay = 2065600, scl = 2100000,
                        xoh = 2100100, cuts = 2100200, hact = 2100300, hrt = 2100310, hkp = 2100320;
inline constexpr double tlp_state_offset = 10;  // a channel's tuner low-pass states, after the coefficients

// Rooms, in slots.
inline constexpr int32_t bin_room = 8200;           // per-bin buffers of the frame engines (`k` + 1 in use)
inline constexpr int32_t heap_room = 16400;         // `hv`, `hk`
inline constexpr int32_t studio_frame_room = 8192;  // `fs`, `sw`, `.sin` (`ns` in use)
inline constexpr int32_t studio_bin_room = 4100;    // Studio per-bin buffers (`ks` + 1 in use)
inline constexpr int32_t stream_slots = 65536;      // `.st`, `.stn`: a ring
inline constexpr int32_t record_slots = 256;        // `.fci`, `.fcs`, `.fch`: a ring
inline constexpr int32_t align_slots = 16384;       // `.octd`, `.hdelay`: the Studio alignment rings
inline constexpr double dry_slots = 16384;          // `.dry`: a ring

// A harmony voice's block inside `.harm`: rotations, overlap-add block and output queue.
inline constexpr double harmony_voice_span = 16384;
inline constexpr double harmony_overlap_add = 8200;
inline constexpr double harmony_queue = 12296;
inline constexpr double harmony_voice_used = 14400;  // the part a voice's start clears

// Inputs up to this magnitude keep every value of a frame finite (spectra, shifted sums, transforms).
inline constexpr double calm_input_bound = 1e100;

// Engine numbers (control "Engine").
inline constexpr double ld0_engine = 1, pg_engine = 2, studio_engine = 3;

}  // namespace tolvanek::layout

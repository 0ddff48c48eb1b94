// The process-wide lock of the user-preset bank.
//
// Every instance of the process shares one bank in shared memory; a full synchronisation, a save and a
// poll's reload each hold this lock from start to end, so instances on different threads never
// interleave their steps. Lock order: an instance's mutex, then this lock, then the preset store's.
// It is never taken on the audio thread.
#pragma once

#include <mutex>

namespace tolvanek {

std::mutex& user_bank_mutex();

}  // namespace tolvanek

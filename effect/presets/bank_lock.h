// The locks of the user-preset bank.
//
// Every instance of the process shares one bank in shared memory; a full synchronisation, a save and a
// poll's reload each hold the process's lock from start to end, so instances on different threads never
// interleave their steps. Other processes (a second host, a plug-in scanner) share the bank's folder:
// the file steps of a synchronisation or a save also hold an advisory lock on the lock file in that
// folder (jsfx::PresetFolderLock). A process that finds the folder locked for longer than a short bound
// carries on without it rather than hang its host; the slot claims (never replacing a file it did not
// expect) keep even that case from losing a preset.
// Lock order: an instance's mutex, then the process's lock, then the folder lock, then the preset
// store's. None is ever taken on the audio thread.
#pragma once

#include <mutex>

namespace tolvanek {

std::mutex& user_bank_mutex();

}  // namespace tolvanek

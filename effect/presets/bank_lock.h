// The locks of the user-preset bank.
//
// Every instance of the process shares one bank in shared memory; a full synchronisation, a save and a
// poll's reload each hold the process's lock from start to end, so instances on different threads never
// interleave their steps. Other processes (a second host, a plug-in scanner) share the bank's folder:
// the file steps of a synchronisation or a save also hold an advisory lock on the lock file in that
// folder. A process that finds the folder locked for longer than `folder_lock_bound` carries on without
// it rather than hang its host; the slot claims (never replacing a file it did not expect) keep even
// that case from losing a preset.
// Lock order: an instance's mutex, then the process's lock, then the folder lock, then the preset
// store's. None is ever taken on the audio thread.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/files.h"

namespace tolvanek {

std::mutex& user_bank_mutex();

// The name of the lock file in the bank's folder; it never looks like a preset file.
inline constexpr const char* folder_lock_name = ".bank-lock";
inline constexpr std::chrono::milliseconds folder_lock_bound{1500};

// The folder lock for the file steps on `folder` (nothing when `folder` is empty). `create` makes the
// folder first when it is missing; without it a missing folder is not locked.
class BankFolderLock {
public:
    BankFolderLock(const std::string& folder, bool create);
    bool locked() const { return lock_ && lock_->locked(); }

private:
    std::optional<jsfx::platform::FileLock> lock_;
};

}  // namespace tolvanek

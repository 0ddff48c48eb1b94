#include "effect/presets/bank_lock.h"

#include "platform/folders.h"

namespace tolvanek {

std::mutex& user_bank_mutex() {
    static std::mutex* mutex = new std::mutex();  // never destroyed: instances may outlive static teardown
    return *mutex;
}

BankFolderLock::BankFolderLock(const std::string& folder, bool create) {
    if (folder.empty()) return;
    if (create) jsfx::platform::make_folders(folder);
    if (jsfx::platform::entry_kind(folder) != jsfx::platform::EntryKind::directory) return;
    lock_.emplace(folder + "/" + folder_lock_name, folder_lock_bound);
}

}  // namespace tolvanek

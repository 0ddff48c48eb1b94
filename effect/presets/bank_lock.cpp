#include "effect/presets/bank_lock.h"

namespace tolvanek {

std::mutex& user_bank_mutex() {
    static std::mutex* mutex = new std::mutex();  // never destroyed: instances may outlive static teardown
    return *mutex;
}

}  // namespace tolvanek

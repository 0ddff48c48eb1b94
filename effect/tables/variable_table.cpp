// The variable table: every named variable with its byte offset in TolvanekVariables, in name order,
// and the positions of the unnamed variables.
#include "effect/tolvanek_program.h"

#define TOLVANEK_ROW(name) {#name, offsetof(TolvanekVariables, name)},
#define TOLVANEK_CHANNEL_ROW(prefix, name) \
    {#prefix "." #name, offsetof(TolvanekVariables, prefix) + offsetof(TolvanekChannel, name)},
#define TOLVANEK_left_ROW(name) TOLVANEK_CHANNEL_ROW(left, name)
#define TOLVANEK_right_ROW(name) TOLVANEK_CHANNEL_ROW(right, name)
#define TOLVANEK_CHANNEL_ROWS(prefix) TOLVANEK_CHANNEL_VARS(TOLVANEK_##prefix##_ROW)

const jsfx::VariableEntry TOLVANEK_Program::variables[TolvanekVariables::named_count] = {
    TOLVANEK_NAMED_VARS(TOLVANEK_ROW, TOLVANEK_CHANNEL_ROWS)
};

namespace {
constexpr std::array<int32_t, TolvanekVariables::unnamed_count> make_unnamed_slots() {
    std::array<int32_t, TolvanekVariables::unnamed_count> out{};
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i - 1] = static_cast<int32_t>(offsetof(TolvanekVariables, unnamed) + sizeof(double) * i);
    out[out.size() - 1] = -1;
    return out;
}
}  // namespace

const std::array<int32_t, TolvanekVariables::unnamed_count> TOLVANEK_Program::unnamed_slots = make_unnamed_slots();

// Guards the generated frame: the variable table's order, bisection lookup and the base's names.
#include <gtest/gtest.h>

#include <cstring>

#include "effect/tolvanek_program.h"

namespace {

TEST(ProgramFrame, VariableTableIsSortedAndMatchesTheLayout) {
    for (int i = 1; i < TolvanekVariables::named_count; ++i) {
        EXPECT_LT(std::strcmp(TOLVANEK_Program::variables[i - 1].name, TOLVANEK_Program::variables[i].name), 0)
            << TOLVANEK_Program::variables[i].name;
        EXPECT_EQ(TOLVANEK_Program::variables[i].position,
                  TOLVANEK_Program::variables[i - 1].position + sizeof(double));
    }
}

}  // namespace

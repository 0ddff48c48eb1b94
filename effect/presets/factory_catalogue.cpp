/*
 * Resolves factory rows to their names through the string handles stored at `fact_nm`, then either
 * scans them for a match or prints them by category. Names are looked up afresh on each call, so
 * nothing is cached here.
 */
#include "effect/presets/factory_catalogue.h"

#include "runtime/slots.h"

namespace tolvanek {

namespace {

std::string factory_name(TOLVANEK_Program& p, int row) {
    const std::string* name = p.read_string(jsfx::script::mem(p, p.fact_nm + row));
    return name ? *name : std::string();
}

// Folds only A to Z, independent of locale; other bytes must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

int find_factory_preset(TOLVANEK_Program& p, const std::string& name) {
    // Rows are tried in ascending order, so the lowest one wins if names repeat.
    for (int row = 0; row < p.num_fact; ++row)
        if (same_ignoring_case(factory_name(p, row), name)) return row;
    return -1;
}

std::string factory_preset_list(TOLVANEK_Program& p) {
    struct Category {
        const char* name;
        double first, end;
    };
    // Each `end` is exclusive: with bounds 12, 24 and 32, "Split" covers rows 24 to 31.
    const Category categories[] = {
        {"Default", 0, 1},
        {"Factory", 1, p.fc_harm},
        {"Harmonizer", p.fc_harm, p.fc_split},
        {"Split", p.fc_split, p.num_fact},
    };
    std::string out;
    for (const Category& c : categories) {
        out += c.name;
        out += '\n';
        for (int row = static_cast<int>(c.first); row < c.end; ++row) out += "  " + factory_name(p, row) + '\n';
    }
    return out;
}

}  // namespace tolvanek

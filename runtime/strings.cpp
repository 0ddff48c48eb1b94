// String handles, embedded-file lookup and the string built-ins (formatting lives in format_string.cpp,
// wildcards in wildcard.cpp).
#include "runtime/strings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/int_conversions.h"

namespace jsfx {

namespace {

// Reads try the pools in this order, so the handle ranges stay apart only while there are at most
// 80000 literals and 100000 named strings.
constexpr int64_t literal_base = 10000;
constexpr int64_t named_base = 90000;
constexpr int64_t extra_base = 190000;

// h = x + 0.5 truncated (NaN 0); false when x + 0.5 lies outside the 32-bit range.
bool handle_number(double x, int64_t& h) {
    if (std::isnan(x)) {
        h = 0;
        return true;
    }
    const double v = x + 0.5;
    // The range is tested before the cast because converting an infinite or oversized double to an
    // integer is undefined. Truncation after adding 0.5 sends 10002.5 to 10003, and everything
    // from 0 down to just above -1.5 to handle 0.
    if (v >= 2147483647.0 || v <= -2147483648.0) return false;
    h = static_cast<int64_t>(v);
    return true;
}

// Serves const and mutable pools alike: Entry becomes a pointer to const for a const pool, and the
// cast null gives both returns the same deduced type.
template <typename Pool>
auto* pool_entry(Pool& pool, int64_t h, int64_t base) {
    using Entry = decltype(&pool[0]);
    // With three named strings, 90002 is the last valid handle and 90003 gives null.
    if (h < base || h - base >= static_cast<int64_t>(pool.size())) return static_cast<Entry>(nullptr);
    return &pool[static_cast<std::size_t>(h - base)];
}

// The text after the last '/' (and, when `backslash`, the last '\\').
std::string_view base_name(std::string_view path, bool backslash) {
    const std::size_t cut = path.find_last_of(backslash ? "/\\" : "/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

int lower_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The byte position of index in a string of `length` bytes (negative counts from the end); -1 when it
// falls before the start.
int64_t position_of(int32_t index, std::size_t length) {
    // The sum is made in 64 bits. For length 5, index -2 gives 3 and index -6 gives -1; an index
    // past the end comes back unchanged, so callers must check the upper bound themselves.
    return index < 0 ? static_cast<int64_t>(length) + index : index;
}

}  // namespace

const std::string& empty_string() {
    static const std::string* empty = new std::string();  // never destroyed: may be read during exit
    return *empty;
}

const std::string* Program::read_string(double x) const {
    int64_t h = 0;
    if (!handle_number(x, h)) return nullptr;
    if (h >= 0 && h < string_slot_count) {
        const auto slot = static_cast<std::size_t>(h);
        // A slot number beyond the allocated slots reads as empty, whereas write_string gives null
        // for the same handle.
        return slot < string_slots.size() ? &string_slots[slot] : &empty_string();
    }
    if (const auto* s = pool_entry(string_literals, h, literal_base)) return s;
    if (const auto* s = pool_entry(named_strings, h, named_base)) return s;
    return pool_entry(extra_strings, h, extra_base);
}

std::string* Program::write_string(double x) {
    int64_t h = 0;
    if (!handle_number(x, h)) return nullptr;
    if (h >= 0 && h < string_slot_count) {
        const auto slot = static_cast<std::size_t>(h);
        return slot < string_slots.size() ? &string_slots[slot] : nullptr;
    }
    // The literal pool is not consulted here, which is what keeps literals read-only: their
    // handles fall through to null.
    if (auto* s = pool_entry(named_strings, h, named_base)) return s;
    return pool_entry(extra_strings, h, extra_base);
}

const EmbeddedFile* Program::find_embedded_file(double x) const {
    if (!embedded_files || embedded_file_count <= 0) return nullptr;
    // Ids are compared with x exactly, without the rounding of string handles, and an id match
    // wins over a name match.
    for (int32_t i = 0; i < embedded_file_count; ++i)
        if (static_cast<double>(embedded_files[i].id) == x) return &embedded_files[i];
    const std::string* text = read_string(x);
    if (!text || text->empty()) return nullptr;
    // Only the last path component counts, and its case matters. The requested text may use either
    // slash, while embedded names are split at '/' alone.
    const std::string_view wanted = base_name(*text, true);
    for (int32_t i = 0; i < embedded_file_count; ++i) {
        const char* name = embedded_files[i].name;
        if (name && base_name(name, false) == wanted) return &embedded_files[i];
    }
    return nullptr;
}

namespace builtins {

double strlen(Program& p, double* str) {
    const std::string* s = p.read_string(*str);
    return s ? static_cast<double>(s->size()) : 0.0;
}

double* str_setlen(Program& p, double* str, double* len) {
    std::string* s = p.write_string(*str);
    if (!s) return str;
    const int32_t n = std::clamp<int32_t>(args::to_int32(*len), 0, static_cast<int32_t>(string_length_limit));
    s->resize(static_cast<std::size_t>(n), ' ');
    return str;
}

double* strncat(Program& p, double* dest, double* src, double* maxlen) {
    const std::string* from = p.read_string(*src);
    std::string* to = p.write_string(*dest);
    // The length is tested before the append, so one call may overshoot: a 16384-byte string still
    // accepts 100 more bytes, and the next append is then turned away.
    if (!from || !to || to->size() > string_length_limit) return dest;
    const int32_t limit = args::to_int32(*maxlen);
    std::size_t n = from->size();
    if (limit > 0 && static_cast<std::size_t>(limit) < n) n = static_cast<std::size_t>(limit);
    // Self-append goes through a temporary copy, so the buffer being grown is not also the source.
    if (from == to) {
        to->append(std::string(*from, 0, n));
    } else {
        to->append(*from, 0, n);
    }
    return dest;
}

double* strcat(Program& p, double* dest, double* src) {
    double no_limit = 0.0;
    return strncat(p, dest, src, &no_limit);
}

double* strncpy(Program& p, double* dest, double* src, double* maxlen) {
    const std::string* from = p.read_string(*src);
    std::string* to = p.write_string(*dest);
    if (!from || !to) return dest;
    // The sign is tested before truncation. A maxlen of -0.5 therefore means no limit; truncated
    // first, it would become 0 and empty the string in a self-copy.
    const bool limited = !std::isnan(*maxlen) && *maxlen >= 0.0;
    const int32_t limit = limited ? args::to_int32(*maxlen) : 0;
    if (from == to) {
        if (limited && static_cast<std::size_t>(limit) < to->size()) to->resize(static_cast<std::size_t>(limit));
        return dest;
    }
    std::size_t n = from->size();
    if (limit > 0 && static_cast<std::size_t>(limit) < n) n = static_cast<std::size_t>(limit);
    to->assign(*from, 0, n);
    return dest;
}

double* strcpy(Program& p, double* dest, double* src) {
    // Must be negative rather than the 0 that strcat passes: with 0, copying a string onto itself
    // would clear it.
    double no_limit = -1.0;
    return strncpy(p, dest, src, &no_limit);
}

double strcmp(Program& p, double* a, double* b) {
    const std::string* x = p.read_string(*a);
    const std::string* y = p.read_string(*b);
    // Comparison ends at the first zero byte, even though strlen counts such bytes. Only the sign
    // of the result is meaningful.
    return std::strcmp(x ? x->c_str() : "", y ? y->c_str() : "");
}

double stricmp(Program& p, double* a, double* b) {
    const std::string* x = p.read_string(*a);
    const std::string* y = p.read_string(*b);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(x ? x->c_str() : "");
    const unsigned char* t = reinterpret_cast<const unsigned char*>(y ? y->c_str() : "");
    for (;; ++s, ++t) {
        const int d = lower_ascii(*s) - lower_ascii(*t);
        // When the folded bytes are equal and *s is zero, *t is zero as well, so neither pointer
        // runs past its terminator.
        if (d != 0 || *s == 0) return d;
    }
}

double str_getchar(Program& p, int count, double* const* args) {
    if (count != 2) return 0.0;
    const std::string* s = p.read_string(*args[0]);
    if (!s) return 0.0;
    const int64_t at = position_of(args::to_int32(*args[1]), s->size());
    if (at < 0 || at >= static_cast<int64_t>(s->size())) return 0.0;
    // The cast through unsigned char keeps high bytes positive: 0xE9 gives 233.
    return static_cast<unsigned char>((*s)[static_cast<std::size_t>(at)]);
}

double str_setchar(Program& p, int count, double* const* args) {
    if (count < 1) return 0.0;
    if (count < 3 || count > 4) return *args[0];
    std::string* s = p.write_string(*args[0]);
    if (!s) return *args[0];
    const int64_t at = position_of(args::to_int32(*args[1]), s->size());
    // The mask wraps the value instead of clamping it: 321 stores 65 and -1 stores 255.
    const auto byte = static_cast<char>(static_cast<uint32_t>(args::to_int32(*args[2])) & 0xffu);
    if (at >= 0 && at < static_cast<int64_t>(s->size())) {
        (*s)[static_cast<std::size_t>(at)] = byte;
    } else if (at == static_cast<int64_t>(s->size()) && s->size() <= string_length_limit) {
        s->push_back(byte);
    }
    return *args[0];
}

double strcpy_substr(Program& p, int count, double* const* args) {
    if (count < 3) return 0.0;
    const double dest = *args[0];
    const std::string* from = p.read_string(*args[1]);
    std::string* to = p.write_string(dest);
    if (!from || !to) return dest;
    const auto length = static_cast<int64_t>(from->size());
    int64_t start = args::to_int32(*args[2]);
    // For "abcdef" (length 6), offset -4 gives start 2; maxlen 3 then gives end 5, and so does
    // maxlen -1, both yielding "cde". Offset -9 is clamped to 0.
    if (start < 0) start = std::max<int64_t>(0, length + start);
    int64_t end = length;
    if (count >= 4) {
        const double maxlen = *args[3];
        // NaN needs its own branch: it fails the >= 0 test and would otherwise reach the last one,
        // where it counts as 0 and would keep everything up to the end.
        if (std::isnan(maxlen)) {
            end = start;
        } else if (maxlen >= 0.0) {
            end = std::min<int64_t>(length, start + args::to_int32(maxlen));
        } else {
            end = length + args::to_int32(maxlen);
        }
    }
    // Also catches a start beyond the source, for which the substring constructor below would
    // throw.
    if (start >= length || end <= start) {
        to->clear();
    } else {
        // Same string: the part is taken out before the string is replaced.
        std::string part(*from, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        to->swap(part);
    }
    return dest;
}

double* strcpy_from(Program& p, double* dest, double* src, double* offset) {
    // Three arguments leave out maxlen, so the copy runs to the end of the source.
    double* const args[] = {dest, src, offset};
    strcpy_substr(p, 3, args);
    return dest;
}

}  // namespace builtins
}  // namespace jsfx

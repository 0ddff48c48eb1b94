// Fuzzes the state chunk reader and the user-bank synchronisation behind it, over a preset folder that
// holds valid presets, damaged ones and entries that are no files. The property: a restore never loses
// or changes a file that was in the folder (valid presets included, byte for byte) and never hangs.
//
// Input: first byte even: the rest is the serialized program state, wrapped in a chunk; odd: the rest
// is a whole chunk. When the first byte is 2 mod 4 and there are at least 13 bytes, bytes 1..12 are
// written first as slot 7's preset file header with its values taken from the rest (a file that came
// from somewhere else).
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/tolvanek_program.h"
#include "runtime/gmem.h"
#include "runtime/preset_store.h"
#include "tests/support/bank_folders.h"
#include "vst3/state_chunk.h"

namespace {

namespace fs = std::filesystem;
using namespace Steinberg;

// A host stream over bytes, read only.
class ChunkStream final : public IBStream {
public:
    explicit ChunkStream(std::string bytes) : data_(std::move(bytes)) {}
    tresult read(void* buffer, int32 count, int32* done) override {
        if (count < 0) return kInvalidArgument;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), data_.size() - pos_);
        std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += n;
        if (done) *done = static_cast<int32>(n);
        return kResultOk;
    }
    tresult write(void*, int32, int32*) override { return kResultFalse; }
    tresult seek(int64, int32, int64*) override { return kResultFalse; }
    tresult tell(int64* p) override {
        if (p) *p = static_cast<int64>(pos_);
        return kResultOk;
    }
    tresult queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

std::string chunk_around(const std::string& state) {
    std::string c(jsfx::vst3::chunk_magic, 8);
    auto i32 = [&c](int32_t v) { c.append(reinterpret_cast<const char*>(&v), 4); };
    i32(1);
    i32(0);
    i32(static_cast<int32_t>(state.size()));
    c += state;
    i32(0);
    return c;
}

std::vector<double> slot(double pitch, const char* name) {
    std::vector<double> v(86, 0.0);
    v[0] = 1;
    v[1] = pitch;
    v[7] = 20;
    v[8] = 20000;
    for (std::size_t i = 0; name[i]; ++i) v[12 + i] = name[i];
    v[76] = 1;
    v[77] = 100;
    return v;
}

struct Fixture {
    fs::path root, bank;
    std::map<std::string, std::string> original;
    std::unique_ptr<jsfx::vst3::Shared> shared;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "tolvanek-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        bank = root / "TOLVANEK";
        jsfx::set_gmem_folder("");  // the block lives in memory only
        jsfx::set_preset_folder(root.string());
        using tolvanek_test::preset_bytes;
        using tolvanek_test::write_file;
        write_file(bank / "01 Lead.qvpreset", preset_bytes(slot(3, "Lead")));
        write_file(bank / "02 Foreign.qvpreset", "QVRLPRE2" + std::string(700, '\1'));
        ::mkfifo((bank / "03 Fifo.qvpreset").c_str(), 0644);
        fs::create_directories(bank / "04 Folder.qvpreset");
        write_file(bank / "05 Inf.qvpreset", preset_bytes(std::vector<double>(86, std::numeric_limits<double>::infinity())));
        std::vector<double> flat = slot(-2, "Flat");
        flat[76] = 0;
        flat[80] = 5;
        write_file(bank / "06 Flat.qvpreset", preset_bytes(flat));
        write_file(bank / "21 Far.qvpreset", preset_bytes(slot(-15, "Far")));
        write_file(bank / "22 Short.qvpreset", preset_bytes(std::vector<double>(20, 1.0)));
        original = tolvanek_test::folder_contents(bank);
        shared = std::make_unique<jsfx::vst3::Shared>(std::make_unique<TOLVANEK_Program>(), TOLVANEK_Program::descriptor);
        shared->host.set_rate(48000, 512);
        shared->host.run_init(true);
    }

    // Back to the original folder and a bank that must be read from it again.
    void reset() {
        for (const auto& [name, bytes] : tolvanek_test::folder_contents(bank))
            if (!original.count(name)) fs::remove(bank / name);
        *jsfx::builtins::gmem(shared->host.program(), 1000) = 0;
    }
};

Fixture& fixture() {
    static Fixture* f = [] {
        Fixture* made = new Fixture();  // never destroyed: libFuzzer ends the process with exit()
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fixture().root, ec);
        });
        return made;
    }();
    return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Fixture& f = fixture();
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const fs::path outside = f.bank / "08 Outside.qvpreset";
    if (data[0] % 4 == 2 && rest.size() >= 12) tolvanek_test::write_file(outside, rest);
    const auto before = tolvanek_test::folder_contents(f.bank);

    ChunkStream stream(data[0] % 2 == 0 ? chunk_around(rest) : rest);
    std::atomic<bool> bypass{false};
    jsfx::vst3::read_state_chunk(f.shared.get(), &stream, bypass);

    const auto after = tolvanek_test::folder_contents(f.bank);
    for (const std::string& name : tolvanek_test::lost_or_changed(before, after)) {
        std::fprintf(stderr, "the restore lost or changed \"%s\"\n", name.c_str());
        std::abort();
    }
    std::error_code ec;
    fs::remove(outside, ec);
    if (after.size() > f.original.size() + 30) f.reset();
    return 0;
}

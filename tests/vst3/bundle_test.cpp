// Loads the built bundle the way a Linux host does (dlopen, ModuleEntry, GetPluginFactory) and
// checks what the host reads: exports, factory and class descriptions, buses.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosting/plugin_instance.h"
#include "vst3/abi/ipluginbase.h"
#include "vst3/abi/ivstaudioprocessor.h"
#include "vst3/abi/ivstcomponent.h"
#include "vst3/base/strings.h"

#ifndef TOLVANEK_BUNDLE_DIR
#error "TOLVANEK_BUNDLE_DIR names the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Opens the built module for each test and resolves its three entry points. ModuleEntry runs
// before the test body, which reaches everything else through get_factory, and ModuleExit runs
// after it. The factory and the objects it creates are reference counted, so a test releases each
// pointer it obtained before TearDown. The BundleFile tests do not use this fixture: they inspect
// the shared object as a file, without loading it.
class Bundle : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string so = std::string(TOLVANEK_BUNDLE_DIR) + "/Contents/x86_64-linux/TOLVANEK.so";
        handle = dlopen(so.c_str(), RTLD_LOCAL | RTLD_LAZY);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
        exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
        get_factory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(entry && exit && get_factory);
        ASSERT_TRUE(entry(handle));
    }
    void TearDown() override {
        // Null when SetUp stopped before it had resolved ModuleExit.
        if (exit) {
            EXPECT_TRUE(exit());
        }
        // The module stays loaded: the runtime's process-wide tables (shared memory) are made to live
        // until the process ends, and the leak checker cannot see them once the module is unloaded.
    }
    void* handle = nullptr;
    bool (*entry)(void*) = nullptr;
    // Hides the C library's exit within the fixture, so exit() in TearDown calls the module.
    bool (*exit)() = nullptr;
    IPluginFactory* (*get_factory)() = nullptr;
};

// The DT_NEEDED entries of an x86-64 ELF shared object.
std::vector<std::string> needed_libraries(const std::string& path) {
    // A file that cannot be opened gives no bytes and so an empty list, which the caller has to
    // treat as a failure.
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr eh;
    // Headers are copied out with memcpy because the bytes at a file offset need not be aligned
    // for the struct.
    std::memcpy(&eh, bytes.data(), sizeof eh);
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    for (int i = 0; i < eh.e_phnum; ++i)
        std::memcpy(&ph[static_cast<std::size_t>(i)], bytes.data() + eh.e_phoff + i * sizeof(Elf64_Phdr), sizeof(Elf64_Phdr));
    // The dynamic section gives the string table as a virtual address, but the bytes here are laid
    // out by file offset. With a segment at address 0x2000 and offset 0x1000, address 0x2100
    // becomes 0x1100. An address outside the file-backed part of every loadable segment gives 0.
    const auto file_offset = [&](uint64_t vaddr) -> uint64_t {
        for (const Elf64_Phdr& p : ph)
            if (p.p_type == PT_LOAD && vaddr >= p.p_vaddr && vaddr < p.p_vaddr + p.p_filesz)
                return vaddr - p.p_vaddr + p.p_offset;
        return 0;
    };
    for (const Elf64_Phdr& p : ph) {
        if (p.p_type != PT_DYNAMIC) continue;
        // A DT_NEEDED value is an offset into the string table, and DT_STRTAB may come after it,
        // so the offsets are collected first and turned into names after the loop.
        std::vector<uint64_t> needed;
        uint64_t strtab = 0;
        for (uint64_t off = p.p_offset; off + sizeof(Elf64_Dyn) <= p.p_offset + p.p_filesz; off += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            std::memcpy(&d, bytes.data() + off, sizeof d);
            // DT_NULL ends the table even when the segment has room for more entries.
            if (d.d_tag == DT_NULL) break;
            if (d.d_tag == DT_NEEDED) needed.push_back(d.d_un.d_val);
            if (d.d_tag == DT_STRTAB) strtab = file_offset(d.d_un.d_ptr);
        }
        // Each name ends at its NUL, where the string construction stops.
        for (uint64_t n : needed) names.emplace_back(bytes.c_str() + strtab + n);
    }
    return names;
}

TEST(BundleFile, NeedsNoTestOrBenchmarkLibrary) {
    const auto names = needed_libraries(std::string(TOLVANEK_BUNDLE_DIR) + "/Contents/x86_64-linux/TOLVANEK.so");
    ASSERT_FALSE(names.empty());
    // Finding libc shows that real names were read; without it, the checks for absent libraries
    // would also pass on misread text.
    bool has_libc = false;
    for (const std::string& n : names) {
        EXPECT_EQ(n.find("gtest"), std::string::npos) << n;
        EXPECT_EQ(n.find("gmock"), std::string::npos) << n;
        EXPECT_EQ(n.find("benchmark"), std::string::npos) << n;
        has_libc = has_libc || n == "libc.so.6";
    }
    EXPECT_TRUE(has_libc);
}

TEST(BundleFile, DefinesExactlyTheThreeEntryPoints) {
    const std::string so = std::string(TOLVANEK_BUNDLE_DIR) + "/Contents/x86_64-linux/TOLVANEK.so";
    // Option -D lists the dynamic symbol table, which is what the loader sees, and --defined-only
    // leaves out imports. The quotes keep a path with spaces in one piece.
    FILE* nm = popen(("nm -D --defined-only '" + so + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::vector<std::string> names;
    char line[4096];
    while (std::fgets(line, sizeof line, nm)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // The name is the last column of a line such as "0000000000001139 T ModuleEntry". Without
        // a space, npos + 1 wraps to 0 and the whole line is kept.
        names.push_back(text.substr(text.find_last_of(' ') + 1));
    }
    // The status is checked before the names, so a failed or missing nm is reported as such and
    // not as a wrong list.
    ASSERT_EQ(pclose(nm), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST_F(Bundle, ExportsOnlyTheEntryPoints) {
    // C++ functions are looked up by their mangled names; a null result means that the module does
    // not export them.
    EXPECT_EQ(dlsym(handle, "_ZN4jsfx4vst313plugin_recordEv"), nullptr);  // jsfx::vst3::plugin_record()
    EXPECT_EQ(dlsym(handle, "_ZN4jsfx4vst316create_processorEPv"), nullptr);
}

TEST_F(Bundle, FactoryAndClassDescriptions) {
    IPluginFactory* f = get_factory();
    ASSERT_NE(f, nullptr);
    IPluginFactory* again = get_factory();
    EXPECT_EQ(again, f);
    // Two callers hold a reference each, and the module keeps its own.
    EXPECT_EQ(f->addRef(), 4u);
    // Undoes only the addRef of the check above; the references behind f and again are still held.
    f->release();

    PFactoryInfo fi{};
    ASSERT_EQ(f->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "Quorvel");
    EXPECT_STREQ(fi.url, "");
    EXPECT_EQ(fi.flags, PFactoryInfo::kUnicode);

    void* obj = nullptr;
    // A successful queryInterface adds a reference of its own, which f3->release() gives back at
    // the end.
    ASSERT_EQ(f->queryInterface(IPluginFactory3::iid.data(), &obj), kResultOk);
    auto* f3 = static_cast<IPluginFactory3*>(obj);
    ASSERT_EQ(f3->countClasses(), 2);
    struct Row {
        uint8_t cid[16];
        const char* category;
        const char* name;
        uint32 flags;
        const char* sub;
    };
    // The order of the rows is the order of the class indexes: the processor is class 0, the
    // controller class 1.
    const Row rows[2] = {
        {{0x2E, 0x92, 0x08, 0x09, 0xC4, 0xE0, 0x47, 0x84, 0x8F, 0x86, 0x87, 0x57, 0x25, 0x76, 0xB2, 0x58},
         "Audio Module Class", "TOLVANEK", 0, "Fx|Pitch Shift"},
        {{0x6E, 0xDD, 0x70, 0x17, 0x1B, 0x2E, 0x4A, 0xCD, 0x8F, 0x59, 0x96, 0x4E, 0xBE, 0xD5, 0x7F, 0xD3},
         "Component Controller Class", "TOLVANEKController", 0, ""},
    };
    // The same class is read through three structures, PClassInfo2, PClassInfoW with UTF-16 text
    // and the older PClassInfo, and they have to agree whichever one a host asks for.
    for (int i = 0; i < 2; ++i) {
        const Row& r = rows[i];
        PClassInfo2 c{};
        ASSERT_EQ(f3->getClassInfo2(i, &c), kResultOk);
        EXPECT_EQ(std::memcmp(c.cid, r.cid, 16), 0) << i;
        EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(c.category, r.category);
        EXPECT_STREQ(c.name, r.name);
        EXPECT_EQ(c.classFlags, r.flags);
        EXPECT_STREQ(c.subCategories, r.sub);
        EXPECT_STREQ(c.vendor, "");
        EXPECT_STREQ(c.version, "1.6.0");
        EXPECT_STREQ(c.sdkVersion, "VST 3.8.1");
        PClassInfoW w{};
        ASSERT_EQ(f3->getClassInfoUnicode(i, &w), kResultOk);
        EXPECT_EQ(utf16_to_utf8(w.name), r.name);
        EXPECT_EQ(utf16_to_utf8(w.sdkVersion), "VST 3.8.1");
        PClassInfo c1{};
        ASSERT_EQ(f3->getClassInfo(i, &c1), kResultOk);
        EXPECT_STREQ(c1.name, r.name);
    }
    EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);
    // Three references were taken and stay open up to here: one by queryInterface and one by each
    // get_factory call.
    f3->release();
    f->release();
    again->release();
}

TEST_F(Bundle, ProcessorBusesAsAHostSeesThem) {
    IPluginFactory* f = get_factory();
    ASSERT_NE(f, nullptr);
    PClassInfo c{};
    // Index 0 is the processor, and its cid is what createInstance needs.
    ASSERT_EQ(f->getClassInfo(0, &c), kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(f->createInstance(c.cid, IComponent::iid.data(), &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
    // Indexed by direction: kInput is 0 and kOutput is 1.
    const char* names[2] = {"Stereo In", "Stereo Out"};
    for (BusDirection dir : {kInput, kOutput}) {
        BusInfo b{};
        ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, b), kResultOk);
        EXPECT_EQ(utf16_to_utf8(b.name), names[dir]);
        EXPECT_EQ(b.channelCount, 2);
        EXPECT_EQ(b.busType, kMain);
        EXPECT_EQ(b.flags, BusInfo::kDefaultActive);
    }
    TUID controller{};
    ASSERT_EQ(component->getControllerClassId(controller), kResultOk);
    // The first byte of the controller's class id as the factory lists it, so a host can find the
    // controller from the processor.
    EXPECT_EQ(static_cast<uint8_t>(controller[0]), 0x6E);

    // The audio interface is asked from the same component and holds its own reference, released
    // separately below.
    void* ap = nullptr;
    ASSERT_EQ(component->queryInterface(IAudioProcessor::iid.data(), &ap), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(ap);
    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(processor->getLatencySamples(), 0u);
    // The calls follow the order of a host: setupProcessing while inactive, then setActive(true),
    // process, setActive(false), and terminate before the last release of the component.
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(component->setActive(true), kResultOk);
    std::vector<float> l(512, 0.1f), r(512, -0.1f);
    float* chans[2] = {l.data(), r.data()};
    // The same channel pointers serve as input and output, so the block is processed in place.
    Hosting::StereoCall call(chans, chans, 512, nullptr, kRealtime);
    EXPECT_EQ(processor->process(call.data), kResultOk);
    EXPECT_EQ(component->setActive(false), kResultOk);
    processor->release();
    EXPECT_EQ(component->terminate(), kResultOk);
    component->release();
    f->release();
}

}  // namespace

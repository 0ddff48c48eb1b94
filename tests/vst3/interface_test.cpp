// Our VST3 binary layer: id byte order, interface sub-objects and reference counts, our own
// message, the factory's class list.
#include <gtest/gtest.h>

#include "vst3/abi/iplugview.h"
#include "vst3/base/message.h"
#include "vst3/base/plugin_factory.h"
#include "tests/vst3/vst3_fixture.h"
#include "vst3/factory.h"

namespace vst3_test {
namespace {

// Copies sixteen bytes, the size of a TUID, into a vector so that a mismatch prints the whole id;
// p must point to at least that many readable bytes.
std::vector<uint8_t> bytes_of(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + 16);
}

TEST(Interfaces, IdsAreTheFourWordsMostSignificantByteFirst) {
    EXPECT_EQ(bytes_of(jsfx::vst3::plugin_record().processor_cid.data()),
              (std::vector<uint8_t>{0x2E, 0x92, 0x08, 0x09, 0xC4, 0xE0, 0x47, 0x84, 0x8F, 0x86, 0x87, 0x57, 0x25, 0x76,
                                    0xB2, 0x58}));
    EXPECT_EQ(bytes_of(jsfx::vst3::plugin_record().controller_cid.data()),
              (std::vector<uint8_t>{0x6E, 0xDD, 0x70, 0x17, 0x1B, 0x2E, 0x4A, 0xCD, 0x8F, 0x59, 0x96, 0x4E, 0xBE, 0xD5,
                                    0x7F, 0xD3}));
    // The third word of this id is C0000000, stored as C0 followed by three zeros. A layout that
    // put the least significant byte first would give 0, 0, 0, C0 and fail here.
    EXPECT_EQ(bytes_of(FUnknown::iid.data()),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}));
    EXPECT_STREQ(jsfx::vst3::plugin_record().version, "1.6.0");
    EXPECT_EQ(jsfx::vst3::plugin_record().drag_out_provider, nullptr);
}

TEST(Interfaces, ProcessorAnswersEachInterfaceWithItsOwnSubObject) {
    FUnknown* made = jsfx::vst3::create_processor(nullptr);
    ASSERT_NE(made, nullptr);
    // Processor has several FUnknown bases, so the cast must name the one to go through. This
    // route is right because create_processor hands out the FUnknown that belongs to the
    // IAudioProcessor sub-object.
    auto* processor = static_cast<jsfx::vst3::Processor*>(static_cast<IAudioProcessor*>(made));
    struct Row {
        const FUID& iid;
        void* expect;
    };
    // Expected addresses come from static_cast, which applies the compiler's own base offsets;
    // IPluginBase is reached through IComponent, its path in the class.
    const std::vector<Row> rows = {
        {FUnknown::iid, static_cast<IComponent*>(processor)},
        {IPluginBase::iid, static_cast<IPluginBase*>(static_cast<IComponent*>(processor))},
        {IComponent::iid, static_cast<IComponent*>(processor)},
        {IAudioProcessor::iid, static_cast<IAudioProcessor*>(processor)},
        {IProcessContextRequirements::iid, static_cast<IProcessContextRequirements*>(processor)},
        {IConnectionPoint::iid, static_cast<IConnectionPoint*>(processor)},
    };
    for (const Row& row : rows) {
        void* obj = nullptr;
        ASSERT_EQ(made->queryInterface(row.iid.data(), &obj), kResultOk);
        EXPECT_EQ(obj, row.expect);
        // A successful query took a reference, given back here so that the count checked below can
        // return to 1.
        static_cast<FUnknown*>(obj)->release();
    }
    // Starting from a non-null value shows that a refused query clears the caller's pointer
    // instead of leaving it alone.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(made->queryInterface(IPluginFactory::iid.data(), &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(processor->reference_count(), 1u);
    TUID controller{};
    ASSERT_EQ(processor->getControllerClassId(controller), kResultOk);
    EXPECT_TRUE(jsfx::vst3::plugin_record().controller_cid.equals(controller));
    made->release();
}

TEST(Interfaces, OwnMessageKeepsItsAttributes) {
    auto* m = new HostMessage;
    m->setMessageID("jsfx.shared");
    EXPECT_STREQ(m->getMessageID(), "jsfx.shared");
    IAttributeList* a = m->getAttributes();
    EXPECT_EQ(a->setInt("id", 42), kResultOk);
    int64 v = 0;
    EXPECT_EQ(a->getInt("id", v), kResultOk);
    EXPECT_EQ(v, 42);
    double f = 0;
    EXPECT_EQ(a->getFloat("id", f), kResultFalse);  // wrong type
    EXPECT_EQ(a->getInt("missing", v), kResultFalse);
    a->setString("name", u"TOLVANEK");
    // The size argument is in bytes: four char16 units make 8 bytes, room for three characters and
    // the terminator, hence "TOL".
    char16 out[4];
    EXPECT_EQ(a->getString("name", out, sizeof(out)), kResultOk);
    EXPECT_EQ(std::u16string(out), u"TOL");
    m->release();
}

TEST(Interfaces, FactoryCreatesByClassAndInterface) {
    IPluginFactory* f = jsfx::vst3::get_plugin_factory();
    ASSERT_NE(f, nullptr);
    void* obj = nullptr;
    EXPECT_EQ(f->createInstance(jsfx::vst3::plugin_record().processor_cid.data(), IComponent::iid.data(), &obj),
              kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<IComponent*>(obj)->release();
    // IComponent's id is an interface, not a class in the factory. obj still holds the pointer
    // released above, so the null check proves that the failed call overwrote it.
    EXPECT_EQ(f->createInstance(IComponent::iid.data(), IComponent::iid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // Here the class exists but the processor has no IPlugView, so creation fails at the interface
    // step.
    EXPECT_EQ(f->createInstance(jsfx::vst3::plugin_record().processor_cid.data(), IPlugView::iid.data(), &obj),
              kNoInterface);
    PClassInfo info{};
    // Index 2 is already past the end of the class list, and a negative index is refused the same
    // way.
    EXPECT_EQ(f->getClassInfo(2, &info), kInvalidArgument);
    EXPECT_EQ(f->getClassInfo(-1, &info), kInvalidArgument);
    f->release();
}

}  // namespace
}  // namespace vst3_test

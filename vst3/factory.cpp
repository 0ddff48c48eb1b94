/*
 * Builds the two class records a host reads from the module and keeps one shared factory that
 * holds them. The first request fills that factory, pairing each record with its create function;
 * later requests hand out the same object with one more reference. Entry and exit calls are
 * counted under the mutex that also guards the factory pointer, and the exit that brings the count
 * to zero detaches the factory and drops the module's reference.
 */
#include "vst3/factory.h"

#include <cstring>
#include <mutex>
#include <new>

#include "vst3/base/strings.h"
#include "vst3/plugin_record.h"
#include "vst3/processor.h"

#ifndef TOLVANEK_VENDOR_EMAIL
#define TOLVANEK_VENDOR_EMAIL ""
#endif

namespace jsfx::vst3 {

using namespace Steinberg;

namespace {

constexpr const char* sdk_version = "VST 3.8.1";

PClassInfo2 class_info(const FUID& cid, const char* category, const char* name, uint32 flags,
                       const char* subcategories) {
    PClassInfo2 info;
    // Clears the fields that are not set below, such as the vendor, so they read as empty.
    std::memset(&info, 0, sizeof(info));
    cid.copy_to(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    copy_utf8(category, info.category);
    copy_utf8(name, info.name);
    info.classFlags = flags;
    copy_utf8(subcategories, info.subCategories);
    copy_utf8(plugin_record().version, info.version);
    copy_utf8(sdk_version, info.sdkVersion);
    return info;
}

const PClassInfo2& processor_class() {
    // Not distributable: processor and controller share one in-process instance.
    static const PClassInfo2 info = class_info(plugin_record().processor_cid, "Audio Module Class", "TOLVANEK",
                                               0, "Fx|Pitch Shift");
    return info;
}

const PClassInfo2& controller_class() {
    static const PClassInfo2 info =
        class_info(plugin_record().controller_cid, "Component Controller Class", "TOLVANEKController", 0, "");
    return info;
}

PFactoryInfo factory_info() {
    PFactoryInfo info;
    std::memset(&info, 0, sizeof(info));
    copy_utf8("Quorvel", info.vendor);
    copy_utf8(TOLVANEK_VENDOR_EMAIL, info.email);
    info.flags = PFactoryInfo::kUnicode;
    return info;
}

std::mutex factory_mutex;
CPluginFactory* factory = nullptr;  // the module's own reference
int entry_count = 0;

}  // namespace

IPluginFactory* get_plugin_factory() {
    std::lock_guard<std::mutex> lock(factory_mutex);
    if (!factory) {
        CPluginFactory* made = new (std::nothrow) CPluginFactory(factory_info());
        if (!made) return nullptr;
        if (!made->registerClass(processor_class(), create_processor) ||
            !made->registerClass(controller_class(), create_controller)) {
            // `factory` is still null here, so the next call starts over and no caller sees a
            // half-filled factory.
            made->release();
            return nullptr;
        }
        factory = made;
    }
    // Taken while the lock is held; otherwise a last exit on another thread could release the
    // factory before the caller's reference counts.
    factory->addRef();
    return factory;
}

bool module_entry() {
    std::lock_guard<std::mutex> lock(factory_mutex);
    ++entry_count;
    return true;
}

bool module_exit() {
    CPluginFactory* gone = nullptr;
    {
        std::lock_guard<std::mutex> lock(factory_mutex);
        // The count stops at zero, so an unmatched exit changes nothing. Two entries and two exits
        // count 1, 2, 1, 0, and only the final step takes the pointer out.
        if (entry_count > 0 && --entry_count == 0) std::swap(gone, factory);
    }
    // Done after unlocking, so a destructor run by this release does not hold the mutex.
    if (gone) gone->release();
    return true;
}

}  // namespace jsfx::vst3

#include "Vst3ModuleClass.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace
{
// The category of audio processor classes (the SDK's kVstAudioEffectClass).
constexpr const char* audioEffectClass = "Audio Module Class";

juce::String fixedText (const char* text, size_t capacity)
{
    return juce::String::fromUTF8 (text, (int) strnlen (text, capacity));
}

// The class ID as the SDK's FUID::toString writes it outside Windows, and as it reads it back:
// the sixteen bytes in order, two upper-case hex digits each. (On Windows the SDK reorders the
// bytes in memory and back again, so the text is the same everywhere.)
juce::String classIdText (const Steinberg::TUID cid)
{
    juce::String text;
    for (int i = 0; i < 16; ++i)
        text << juce::String::toHexString ((int) (unsigned char) cid[i]).paddedLeft ('0', 2).toUpperCase();
    return text;
}
} // namespace

juce::Result Vst3ModuleClass::read (const juce::File& module, Vst3ModuleClass& result)
{
    // Kept loaded until the program ends: a module's static objects are not ours to tear down.
    void* handle = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return juce::Result::fail ("cannot load " + module.getFullPathName() + ": " + juce::String (::dlerror()));

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
    const auto moduleEntry = reinterpret_cast<ModuleEntry> (::dlsym (handle, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<ModuleExit> (::dlsym (handle, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory> (::dlsym (handle, "GetPluginFactory"));
    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        return juce::Result::fail (module.getFullPathName() + " is no VST3 module");

    // A host enters the module before it asks for the factory, and leaves it afterwards.
    if (! moduleEntry (handle))
        return juce::Result::fail ("the module refused to start");

    auto outcome = juce::Result::fail ("the module has no audio processor class");
    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo factoryInfo {};
        factory->getFactoryInfo (&factoryInfo);

        Steinberg::IPluginFactory2* factory2 = nullptr;
        factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2));

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info {};
            if (factory->getClassInfo (i, &info) != Steinberg::kResultOk
                || fixedText (info.category, sizeof (info.category)) != audioEffectClass)
                continue;

            result.classId = classIdText (info.cid);
            result.name = fixedText (info.name, sizeof (info.name));
            result.vendor = fixedText (factoryInfo.vendor, sizeof (factoryInfo.vendor));

            Steinberg::PClassInfo2 info2 {};
            if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk)
            {
                result.category = fixedText (info2.subCategories, sizeof (info2.subCategories));
                if (info2.vendor[0] != 0)
                    result.vendor = fixedText (info2.vendor, sizeof (info2.vendor));
            }

            outcome = juce::Result::ok();
            break;
        }

        if (factory2 != nullptr)
            factory2->release();
        factory->release();
    }

    moduleExit();
    return outcome;
}

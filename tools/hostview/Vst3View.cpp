/*
 * Inspects a VST3 module through the raw VST3 interfaces, from its binary up to an activated
 * instance, and prints what it finds along with a listing by JUCE's own hosting. One class loads
 * the library and supplies the factory; another uses that factory to create, connect and activate
 * a component and its controller, which the print functions then query. Factory and instance run
 * code inside the library, so it must be opened first and released last. A null factory, an
 * instance that is not ready or a refused activation ends the run with 1.
 */
#include "HostView.h"

#include <VantrelTest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cstring>
#include <iostream>

#if JUCE_LINUX || JUCE_BSD
#include <sys/utsname.h>
#endif

using namespace Steinberg;

namespace
{
// The framework's VST3 parameter ID: the identifier's string hash with bit 31 cleared.
Vst::ParamID vst3ParameterIdFor (const juce::String& parameterId)
{
    // The cast to unsigned comes before the mask, so a negative hash maps cleanly: -1 becomes
    // 0xffffffff and then 0x7fffffff. VST3 keeps IDs with the top bit set for the host.
    return static_cast<Vst::ParamID> (parameterId.hashCode()) & 0x7fffffffu;
}

juce::String fromVst3 (const char16* text)
{
    // Reads up to the terminating zero, so the text must be terminated. The cast only changes the
    // character type to the one JUCE uses for UTF-16 on this platform.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

juce::String classIdText (const TUID cid)
{
    // A class ID is 16 bytes, printed as 32 hex digits; the 33rd character is the terminator.
    char8 text[33] {};
    FUID::fromTUID (cid).toString (text);
    return text;
}

juce::String hex (uint32 value)
{
    // Widening from unsigned to 64 bits avoids a sign extension. Padding and upper case apply to
    // the digits only, before the prefix is joined on: 31 gives "1f", then "0000001F", then
    // "0x0000001F".
    return "0x" + juce::String::toHexString (static_cast<juce::int64> (value)).paddedLeft ('0', 8).toUpperCase();
}

template <typename Interface>
IPtr<Interface> query (FUnknown* object)
{
    // A successful queryInterface hands back a reference that already belongs to the caller, so
    // owned() takes it over without adding another. A null object and an unsupported interface
    // both give null, which callers must test for.
    Interface* result = nullptr;

    if (object == nullptr || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
        return nullptr;

    return owned (result);
}

/** The module binary opened with the platform's loader and its entry called, as a host
    does before it asks for the factory. */
class Vst3Binary
{
public:
    // Returns early if the library does not open, leaving entered false and the factory null.
    // Callers learn of a failure only through a null getFactory().
    explicit Vst3Binary (const juce::File& bundle)
    {
#if JUCE_LINUX || JUCE_BSD
        // The folder name comes from the running machine: on x86_64, Vantrel.vst3 resolves to
        // Contents/x86_64-linux/Vantrel.so.
        utsname machine {};
        uname (&machine);
        const auto binary = bundle.getChildFile ("Contents")
                                .getChildFile (juce::String (machine.machine) + "-linux")
                                .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
#elif JUCE_WINDOWS
        // A bundle folder holds a module of the same name inside it, so Vantrel.vst3 resolves to
        // Contents/x86_64-win/Vantrel.vst3. A plain file is itself the module.
        const auto binary = bundle.isDirectory() ? bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName()) : bundle;
#else
        const auto binary = juce::File();
#endif

        if (!library.open (binary.getFullPathName()))
            return;

#if JUCE_LINUX || JUCE_BSD
        using Entry = bool (*) (void*);
        // ModuleEntry is required here: without it, or if it returns false, the factory is not
        // asked for. It receives the native library handle.
        const auto entry = reinterpret_cast<Entry> (library.getFunction ("ModuleEntry"));
        entered = entry != nullptr && entry (library.getNativeHandle());
#elif JUCE_WINDOWS
        using Entry = bool (*)();
        // InitDll is optional on Windows, so a missing one counts as entered; only one that
        // returns false stops the load.
        const auto entry = reinterpret_cast<Entry> (library.getFunction ("InitDll"));
        entered = entry == nullptr || entry();
#endif

        using GetFactory = IPluginFactory*(PLUGIN_API*)();

        // GetPluginFactory returns a reference the caller must release, hence owned() rather than
        // a plain assignment.
        if (entered)
            if (const auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory")))
                factory = owned (getFactory());
    }

    ~Vst3Binary()
    {
        // The factory's code lives in the library, so its last reference here must go before the
        // exit function runs and before the library member closes.
        factory = nullptr;

#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
        using Exit = bool (*)();
#if JUCE_WINDOWS
        const auto* exitName = "ExitDll";
#else
        const auto* exitName = "ModuleExit";
#endif

        // The exit function pairs with a successful entry, so it is skipped when the library did
        // not open or its entry failed.
        if (entered)
            if (const auto exit = reinterpret_cast<Exit> (library.getFunction (exitName)))
                exit();
#endif
    }

    // Lends the pointer without a new reference; it must not be used after this object is gone.
    IPluginFactory* getFactory() const { return factory; }

private:
    juce::DynamicLibrary library;
    bool entered = false;
    IPtr<IPluginFactory> factory;
};

/** What the framework's VST3 hosting makes of the module, as hosts built on it list it. */
void printDescription (const InspectOptions& options)
{
    // An empty scan prints nothing and is not treated as an error; the raw factory below decides
    // whether the run goes on.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, options.module.getFullPathName());

    for (const auto* description : types)
        std::cout << "  name:       " << description->name << "\n"
                  << "  vendor:     " << description->manufacturerName << "\n"
                  << "  version:    " << description->version << "\n"
                  << "  category:   " << description->category << "\n"
                  << "  identifier: " << description->createIdentifierString() << "\n";
}

void printFactory (IPluginFactory& factory)
{
    PFactoryInfo info;

    if (factory.getFactoryInfo (&info) == kResultOk)
        std::cout << "  factory:    vendor \"" << info.vendor << "\", url \"" << info.url << "\", e-mail \"" << info.email
                  << "\", flags " << info.flags << ((info.flags & PFactoryInfo::kUnicode) != 0 ? " (unicode)" : "") << "\n";

    // IPluginFactory2 is an optional extension, so this may be null and the loop then uses the
    // basic class information.
    const auto factory2 = query<IPluginFactory2> (&factory);
    std::cout << "  classes:\n";

    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo2 info2;

        // The fallback is decided for each class: if the extended query fails for one index, that
        // class still gets the shorter line below.
        if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == kResultOk)
        {
            // kManyInstances is the largest int32, a marker and not a real count, so it is printed
            // as a word.
            const auto cardinality = info2.cardinality == PClassInfo::kManyInstances ? juce::String ("many") : juce::String (info2.cardinality);

            std::cout << "    " << i << "  " << classIdText (info2.cid) << "  " << info2.category << "\n"
                      << "       name \"" << info2.name << "\", vendor \"" << info2.vendor << "\", version " << info2.version
                      << ", sdk \"" << info2.sdkVersion << "\", sub-categories \"" << info2.subCategories << "\", flags " << info2.classFlags
                      << ", cardinality " << cardinality << "\n";
            continue;
        }

        PClassInfo info1;

        if (factory.getClassInfo (i, &info1) == kResultOk)
            std::cout << "    " << i << "  " << classIdText (info1.cid) << "  " << info1.category << "  \"" << info1.name << "\"\n";
    }
}

void printBuses (Vst::IComponent& component)
{
    std::cout << "  buses:\n";

    for (const auto direction : {Vst::kInput, Vst::kOutput})
    {
        for (const auto mediaType : {Vst::kAudio, Vst::kEvent})
        {
            // VST3 numbers buses separately for each media type and direction, so the index
            // restarts at 0 in each of the four lists and identifies a bus only together with
            // both.
            for (int32 i = 0; i < component.getBusCount (mediaType, direction); ++i)
            {
                Vst::BusInfo info {};

                if (component.getBusInfo (mediaType, direction, i, info) != kResultTrue)
                    continue;

                // For an event bus the channel count means MIDI channels, not audio channels.
                std::cout << "    " << (direction == Vst::kInput ? "input  " : "output ") << i << "  \"" << fromVst3 (info.name) << "\"  "
                          << (mediaType == Vst::kAudio ? "audio" : "event") << ", " << (info.busType == Vst::kMain ? "main" : "aux") << ", "
                          << info.channelCount << " channels" << ((info.flags & Vst::BusInfo::kDefaultActive) != 0 ? ", default active" : "") << "\n";
            }
        }
    }
}

// Turns the flag bits into a comma-separated list in table order, so kCanAutomate | kIsBypass
// gives "can automate, bypass". Bits outside the table are dropped, which means "none" does not
// prove that the value is 0.
juce::String describeFlags (int32 flags)
{
    const std::pair<int32, const char*> known[] = {{Vst::ParameterInfo::kCanAutomate, "can automate"},
                                                   {Vst::ParameterInfo::kIsReadOnly, "read only"},
                                                   {Vst::ParameterInfo::kIsWrapAround, "wrap around"},
                                                   {Vst::ParameterInfo::kIsList, "list"},
                                                   {Vst::ParameterInfo::kIsProgramChange, "program change"},
                                                   {Vst::ParameterInfo::kIsBypass, "bypass"}};
    juce::StringArray names;

    for (const auto& [flag, name] : known)
        if ((flags & flag) != 0)
            names.add (name);

    return names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ");
}

void printParameters (Vst::IEditController& controller)
{
    std::cout << "  parameters:\n";

    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (controller.getParameterInfo (i, info) != kResultTrue)
            continue;

        // Zeroed because the result of the conversion is not checked: if the controller leaves the
        // buffer untouched, the value prints as empty text.
        Vst::String128 value {};
        controller.getParamStringByValue (info.id, controller.getParamNormalized (info.id), value);

        // A step count of 0 means a continuous parameter, and n steps mean n + 1 values, so 1 is a
        // switch. The default is normalised, from 0 to 1, while the value is the controller's
        // display text.
        std::cout << "    " << hex (info.id) << " (" << info.id << ")  \"" << fromVst3 (info.title) << "\"  value " << fromVst3 (value)
                  << "  steps " << info.stepCount << ", default " << juce::String (info.defaultNormalizedValue, 3) << ", unit " << info.unitId
                  << ", flags: " << describeFlags (info.flags) << "\n";
    }
}

void printUnits (Vst::IEditController& controller)
{
    // Unit support is optional in VST3, so a controller without it simply has no units section.
    const auto units = query<Vst::IUnitInfo> (&controller);

    if (units == nullptr)
        return;

    std::cout << "  units:\n";

    for (int32 i = 0; i < units->getUnitCount(); ++i)
    {
        Vst::UnitInfo unit {};

        // Units refer to program lists by ID, not by index. The hex form matches the one used for
        // the lists below, so the two can be paired by eye.
        if (units->getUnitInfo (i, unit) == kResultTrue)
            std::cout << "    " << unit.id << "  \"" << fromVst3 (unit.name) << "\", parent " << unit.parentUnitId << ", program list "
                      << (unit.programListId == Vst::kNoProgramListId ? juce::String ("none") : hex (static_cast<uint32> (unit.programListId))) << "\n";
    }

    for (int32 i = 0; i < units->getProgramListCount(); ++i)
    {
        Vst::ProgramListInfo list {};

        if (units->getProgramListInfo (i, list) == kResultTrue)
            std::cout << "    program list " << hex (static_cast<uint32> (list.id)) << "  \"" << fromVst3 (list.name) << "\", "
                      << list.programCount << (list.programCount == 1 ? " program" : " programs") << "\n";
    }
}

/** An audio module and its controller, connected directly and torn down in reverse. */
class Instance
{
public:
    // Stops at the first step that fails and leaves the later pointers null, so callers must check
    // isReady() before using the members.
    explicit Instance (IPluginFactory& factory)
    {
        for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            Vst::IComponent* created = nullptr;

            // Takes the first audio effect class that can be created. The order of the tests
            // matters: info is read only once getClassInfo has filled it, and a class that fails
            // to create is passed over for the next.
            if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0 && factory.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&created)) == kResultOk)
                component = owned (created);
        }

        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            return;

        processor = query<Vst::IAudioProcessor> (component);

        TUID controllerClass;
        Vst::IEditController* created = nullptr;

        // The component names its controller's class, and the same factory creates it as a
        // separate object.
        if (component->getControllerClassId (controllerClass) == kResultOk && factory.createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&created)) == kResultOk)
            controller = owned (created);

        if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
            return;

        componentPoint = query<Vst::IConnectionPoint> (component);
        controllerPoint = query<Vst::IConnectionPoint> (controller);

        // Each side must be told about the other for messages to flow both ways, so nothing is
        // connected unless both have a connection point.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    ~Instance()
    {
        // Processing stops first, then the two sides let go of each other while both are still
        // initialised, and only then are they terminated. The smart pointers release their
        // references after this body has finished.
        if (active)
            component->setActive (false);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        if (controller != nullptr)
            controller->terminate();

        if (component != nullptr)
            component->terminate();
    }

    bool isReady() const { return processor != nullptr && controller != nullptr && componentPoint != nullptr; }

    /** What a host does before playback: activate the buses, set up processing, activate. */
    bool activate (double sampleRate, int32 blockSize)
    {
        // Buses are switched on while the component is still inactive. Only audio buses are
        // activated; event buses keep their state.
        for (const auto direction : {Vst::kInput, Vst::kOutput})
            for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, direction); ++bus)
                component->activateBus (Vst::kAudio, direction, bus, true);

        Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, blockSize, sampleRate};
        // VST3 accepts a processing setup only while inactive, so it comes before setActive, which
        // is not tried if the setup is refused. The result is stored so that the destructor
        // deactivates only what was activated.
        active = processor->setupProcessing (setup) == kResultOk && component->setActive (true) == kResultOk;
        return active;
    }

    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;

private:
    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool active = false;
};
} // namespace

// What a VST3 host sees: the factory's classes, then one instance's buses, parameters and
// units, then its latency once activated at the given rate and delay. The latency is read
// back directly, as a host does after activation, rather than waiting for a restart request.
int inspectVst3 (const InspectOptions& options)
{
    // Must be declared before the instance: locals are destroyed in reverse order, so the instance
    // is torn down while the library is still loaded.
    const Vst3Binary binary {options.module};
    auto* factory = binary.getFactory();

    if (factory == nullptr)
    {
        std::cerr << "no VST3 factory in " << options.module.getFullPathName() << "\n";
        return 1;
    }

    std::cout << options.module.getFileName() << " (VST3)\n";
    printDescription (options);
    printFactory (*factory);

    Instance instance {*factory};

    if (!instance.isReady())
    {
        std::cerr << "could not create and connect an audio module and its controller\n";
        return 1;
    }

    printBuses (*instance.component);
    printParameters (*instance.controller);
    printUnits (*instance.controller);

    // The same ID serves to set the delay and to read it back. A delay of 250 ms is set as 0.25;
    // without the option, the controller keeps its own value.
    const auto delayId = vst3ParameterIdFor (delayParameterId);

    // The delay parameter spans 0 to 1000 ms in whole steps.
    if (options.delayMs.has_value())
        instance.controller->setParamNormalized (delayId, *options.delayMs / 1000.0);

    if (!instance.activate (options.sampleRate, options.blockSize))
    {
        std::cerr << "the audio module refused to activate at " << options.sampleRate << " Hz\n";
        return 1;
    }

    // Read back from the controller rather than copied from the options, so the last line shows
    // the delay the controller reports, also when none was given.
    Vst::String128 delayText {};
    instance.controller->getParamStringByValue (delayId, instance.controller->getParamNormalized (delayId), delayText);

    std::cout << "latency: " << instance.processor->getLatencySamples() << " samples at "
              << juce::String (options.sampleRate, 0) << " Hz (" << fromVst3 (delayText) << " ms)\n";
    return 0;
}

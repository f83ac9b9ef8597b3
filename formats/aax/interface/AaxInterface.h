// This project's stand-in for the AAX host interface.
//
// The AAX SDK is not public, so this is not its ABI and copies none of it: it is the least
// that our module and our own hosts (the test host, the inspector) must agree on to carry
// what an AAX host sees of the plug-in: the seven ACF entry points, the effect description,
// the parameters, the state chunks and the set-signal-latency service. The values of every
// enumeration below are this layer's own.
//
// The boundary is a set of abstract classes with no data and no code, plus C-linkage entry
// points, so a host compiles against this header alone and never links the plug-in's code.
// Objects cross it only as pointers; whoever creates an object also destroys it (release()).
// No exception crosses it.
#pragma once

#include <cstdint>

namespace vantrel::aax
{
    enum class Result : std::int32_t
    {
        ok = 0,
        notNow = 1, // ACFCanUnloadNow: objects of the module are still alive
        invalidArgument = -1,
        unknownId = -2,
        bufferTooSmall = -3,
        unsupported = -4,
        invalidData = -5,
        notReady = -6,
        internalError = -7
    };

    /** A four-character code, first character in the most significant byte. */
    using TypeId = std::uint32_t;

    constexpr TypeId fourCharCode (const char (&text)[5]) noexcept
    {
        return (static_cast<TypeId> (static_cast<unsigned char> (text[0])) << 24)
               | (static_cast<TypeId> (static_cast<unsigned char> (text[1])) << 16)
               | (static_cast<TypeId> (static_cast<unsigned char> (text[2])) << 8)
               | static_cast<TypeId> (static_cast<unsigned char> (text[3]));
    }

    /** The SDK version this layer speaks for: 2.4, revision 20204000. */
    inline constexpr std::uint16_t sdkVersionNumber = 0x0204;
    inline constexpr std::uint32_t sdkRevision = 20204000;
    inline constexpr std::uint64_t sdkVersion = (static_cast<std::uint64_t> (sdkVersionNumber) << 32) | sdkRevision;

    //==============================================================================
    /** Channel formats of a stream: the format's position in the list below in the upper
        16 bits, its channel count in the lower 16. */
    enum class StemFormat : std::int32_t
    {
        none = 0,
        mono = (0 << 16) | 1,
        stereo = (1 << 16) | 2,
        lcr = (2 << 16) | 3,
        lcrs = (3 << 16) | 4,
        quad = (4 << 16) | 4,
        surround50 = (5 << 16) | 5,
        surround51 = (6 << 16) | 6,
        surround60 = (7 << 16) | 6,
        surround61 = (8 << 16) | 7,
        surround70Sdds = (9 << 16) | 7,
        surround71Sdds = (10 << 16) | 8,
        surround70Dts = (11 << 16) | 7,
        surround71Dts = (12 << 16) | 8,
        surround702 = (13 << 16) | 9,
        surround712 = (14 << 16) | 10,
        ambisonics1 = (15 << 16) | 4,
        ambisonics2 = (16 << 16) | 9,
        ambisonics3 = (17 << 16) | 16
    };

    /** Every format a module may offer, in the order a module tries them. */
    inline constexpr StemFormat stemFormats[] {
        StemFormat::mono, StemFormat::stereo, StemFormat::lcr, StemFormat::lcrs, StemFormat::quad,
        StemFormat::surround50, StemFormat::surround51, StemFormat::surround60, StemFormat::surround61,
        StemFormat::surround70Sdds, StemFormat::surround71Sdds, StemFormat::surround70Dts,
        StemFormat::surround71Dts, StemFormat::surround702, StemFormat::surround712,
        StemFormat::ambisonics1, StemFormat::ambisonics2, StemFormat::ambisonics3
    };

    constexpr int channelCount (StemFormat format) noexcept { return static_cast<int> (static_cast<std::uint32_t> (format) & 0xffffu); }

    /** Properties of one component (one input/output format pair). */
    enum class Property : std::int32_t
    {
        manufacturerId = 1,
        productId,
        canBypass,
        inputStemFormat,
        outputStemFormat,
        plugInIdNative,
        plugInIdAudioSuite,
        multiMonoSupport,
        observesTransportState
    };

    enum class ResourceType : std::int32_t
    {
        pageTable = 1
    };

    enum class ParameterType : std::int32_t
    {
        discrete = 0,
        continuous = 1
    };

    /** How the normalised range 0 to 1 maps onto the control. */
    enum class Taper : std::int32_t
    {
        linear = 0
    };

    /** What a host needs to show one parameter. The strings stay valid while the object
        that filled the structure lives. */
    struct ParameterInfo
    {
        const char* id = nullptr;
        const char* name = nullptr;      // at most 31 characters
        const char* shortName = nullptr; // at most 4 characters
        std::uint32_t numberOfSteps = 0;
        ParameterType type = ParameterType::continuous;
        Taper taper = Taper::linear;
        bool automatable = false;
        double defaultValue = 0.0; // normalised
    };

    //==============================================================================
    // Implemented by the host.

    /** Handed to every ACF entry point; ACFStartup's is kept until ACFShutdown. */
    class HostServices
    {
    public:
        /** Whether the host can run a stream in this format; a module offers no component
            in a format the host declines. */
        virtual bool supportsStemFormat (StemFormat format) const = 0;

    protected:
        virtual ~HostServices() = default;
    };

    /** The host's side of one plug-in instance. */
    class Controller
    {
    public:
        /** The instance's processing latency in samples, effective from now on. */
        virtual Result setSignalLatency (std::int32_t samples) = 0;

    protected:
        virtual ~Controller() = default;
    };

    //==============================================================================
    // Implemented by the module.

    /** One plug-in instance: the processor, its parameters, state chunks and audio. */
    class EffectParameters
    {
    public:
        /** Binds the instance to its host controller and to the component's formats. Must
            come first; the controller must outlive the instance. */
        virtual Result initialize (Controller* controller, StemFormat input, StemFormat output) = 0;

        /** Sets or changes the sample rate and the largest block: prepares the processor and
            reports its latency through the controller. */
        virtual Result setAudioConfiguration (double sampleRate, std::int32_t maximumBlockSize) = 0;

        /** Audio thread. One pointer per channel of the component's formats; inputs and
            outputs may be the same buffers. */
        virtual void process (const float* const* inputs, float* const* outputs, std::int32_t numSamples) = 0;

        virtual std::int32_t parameterCount() const = 0;
        virtual Result parameterInfo (std::int32_t index, ParameterInfo& info) const = 0;
        virtual Result parameterNormalizedValue (const char* id, double& value) const = 0;
        virtual Result setParameterNormalizedValue (const char* id, double value) = 0;

        /** The parameter's own text for a normalised value, cut to maxLength characters and
            written NUL-terminated into text. */
        virtual Result parameterValueString (const char* id, double value, std::int32_t maxLength, char* text, std::int32_t capacity) const = 0;

        virtual std::int32_t chunkCount() const = 0;
        virtual Result chunkIdFromIndex (std::int32_t index, TypeId& id) const = 0;

        /** Takes the chunk's current contents and keeps them for the next chunk() call made
            on the same thread. */
        virtual Result chunkSize (TypeId id, std::uint32_t& size) = 0;
        virtual Result chunk (TypeId id, void* data, std::uint32_t capacity, std::uint32_t& size) = 0;
        virtual Result setChunk (TypeId id, const void* data, std::uint32_t size) = 0;

        /** Destroys the instance. Not to be called from inside one of its callbacks. */
        virtual void release() = 0;

    protected:
        virtual ~EffectParameters() = default;
    };

    /** The plug-in window of one instance. */
    class EffectGui
    {
    public:
        /** Binds the window to an instance of the same module. */
        virtual Result initialize (EffectParameters& instance) = 0;

        /** Asks the processor for its editor. */
        virtual Result createViewContents() = 0;
        virtual Result viewSize (std::int32_t& width, std::int32_t& height) const = 0;

        /** Embeds the editor in a native window of the host: an X11 Window id on Linux,
            an HWND on Windows, an NSView* on macOS. */
        virtual Result attachToParent (void* nativeParent) = 0;

        /** The editor's own native window, or null while it is not attached. */
        virtual void* nativeView() const = 0;

        /** Closes the editor and destroys the window object. */
        virtual void release() = 0;

    protected:
        virtual ~EffectGui() = default;
    };

    using CreateEffectParametersProc = EffectParameters* (*) ();
    using CreateEffectGuiProc = EffectGui* (*) ();

    //==============================================================================
    // The description: created and owned by the host, filled by ACFRegisterPlugin.

    class ComponentDescriptor
    {
    public:
        virtual Result addProperty (Property property, std::uint32_t value) = 0;

    protected:
        virtual ~ComponentDescriptor() = default;
    };

    class EffectDescriptor
    {
    public:
        virtual Result addName (const char* name) = 0;
        virtual Result addCategory (std::uint32_t category) = 0;
        virtual Result addResourceInfo (ResourceType type, const char* path) = 0;
        virtual Result setEffectGuiCreator (CreateEffectGuiProc create) = 0;
        virtual Result setEffectParametersCreator (CreateEffectParametersProc create) = 0;
        virtual ComponentDescriptor* newComponentDescriptor() = 0;
        virtual Result addComponent (ComponentDescriptor* component) = 0;

    protected:
        virtual ~EffectDescriptor() = default;
    };

    class Collection
    {
    public:
        virtual EffectDescriptor* newDescriptor() = 0;
        virtual Result addEffect (const char* identifier, EffectDescriptor* descriptor) = 0;
        virtual Result setManufacturerName (const char* name) = 0;
        virtual Result addPackageName (const char* name) = 0;
        virtual Result setPackageVersion (std::uint32_t version) = 0;

    protected:
        virtual ~Collection() = default;
    };

    //==============================================================================
    // The module's exports, looked up by these names.

    /** Keeps the host's services and readies the module. */
    using AcfStartupProc = Result (*) (HostServices* host);
    /** Describes the module's one effect into the host's collection. */
    using AcfRegisterPluginProc = Result (*) (HostServices* host, Collection* collection);
    /** Registers further components: this layer has none, so the answer is null. */
    using AcfRegisterComponentProc = Result (*) (HostServices* host, TypeId componentId, void** definition);
    /** Offers class factories: this layer has none, so the answer is null. */
    using AcfGetClassFactoryProc = Result (*) (HostServices* host, TypeId classId, void** factory);
    /** ok when no object of the module is alive, notNow otherwise. */
    using AcfCanUnloadNowProc = Result (*) (HostServices* host);
    /** Forgets the services kept by ACFStartup. */
    using AcfShutdownProc = Result (*) (HostServices* host);
    using AcfGetSDKVersionProc = Result (*) (std::uint64_t* version);

    inline constexpr const char* acfStartupName = "ACFStartup";
    inline constexpr const char* acfRegisterPluginName = "ACFRegisterPlugin";
    inline constexpr const char* acfRegisterComponentName = "ACFRegisterComponent";
    inline constexpr const char* acfGetClassFactoryName = "ACFGetClassFactory";
    inline constexpr const char* acfCanUnloadNowName = "ACFCanUnloadNow";
    inline constexpr const char* acfShutdownName = "ACFShutdown";
    inline constexpr const char* acfGetSDKVersionName = "ACFGetSDKVersion";
} // namespace vantrel::aax

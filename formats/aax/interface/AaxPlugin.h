// What the module implements for a host: instance and window objects (see AaxInterface.h).
#pragma once

#include "AaxTypes.h"

namespace vantrel::aax
{
class Controller;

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

using CreateEffectParametersProc = EffectParameters* (*)();
using CreateEffectGuiProc = EffectGui* (*)();
} // namespace vantrel::aax

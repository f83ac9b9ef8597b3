#pragma once

// A small LV2 host on lilv: it finds the built bundle the way hosts do (an lilv world that
// reads LV2_PATH), instantiates the plug-in and talks to it only through LV2.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lv2_test
{
/** The host's symbol table, shared by the plug-in, its UI and lilv. */
class UridMap
{
public:
    UridMap();
    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map* getMap() { return &mapFeature; }
    LV2_URID_Unmap* getUnmap() { return &unmapFeature; }

private:
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;
};

/** An lilv world that sees only the build folder's bundles. Whatever lilv printed on its
    error output while it read them is kept. */
class World
{
public:
    World();
    ~World();
    World (const World&) = delete;
    World& operator= (const World&) = delete;

    LilvWorld* get() const { return world; }
    const LilvPlugin* getPlugin() const { return plugin; }
    const std::string& getLoadErrors() const { return loadErrors; }
    UridMap& getUrids() { return urids; }

    /** A node for the URI, freed with the world. */
    const LilvNode* uri (const std::string& text);

private:
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::string loadErrors;
    UridMap urids;
    std::map<std::string, LilvNode*> nodes;
};

/** The plug-in's URI and its delay parameter's, as the build defines them. */
std::string pluginUri();
std::string delayParameterUri();

/** The folder LV2_PATH points at: the build folder's LV2 products. */
std::string bundleParent();

/** The URIDs tests and the host build and read messages with, mapped in the world's map. */
struct AtomUrids
{
    explicit AtomUrids (UridMap& map);

    uint32_t sequence, frameTime, beatTime, chunk, object, blank, urid, atomFloat, atomDouble, atomInt, atomLong, atomBool, string,
        vector, tuple, patchSet, patchGet, patchSubject, patchProperty, patchValue, plugin, delay;
};

/** One option a host passes at instantiation: its key, its type and the bytes of its value. */
struct HostOption
{
    std::string key, type;
    std::vector<uint8_t> value;
};

/** What a host passes at instantiation beyond the symbol map: its options, and whether it
    passes the options feature and the bounded-block-length one at all. */
struct HostSetup
{
    std::vector<HostOption> options;
    bool optionsFeature = true;
    bool boundedBlockLength = true;
};

/** What most hosts pass: the maximum block length as a 4-byte atom:Int. */
HostSetup maxBlockOption (uint32_t maxBlock);

/** One instance, its ports connected to buffers of the host's, activated. */
class Instance
{
public:
    /** The audio buffers hold bufferFrames (maxBlock when 0): more lets a test run blocks
        longer than the host announced. */
    Instance (World& world, double sampleRate, uint32_t maxBlock = 512, uint32_t bufferFrames = 0);
    /** Passes this instead; maxBlock is then only the length run() blocks default to. */
    Instance (World& world, double sampleRate, uint32_t maxBlock, const HostSetup& setup, uint32_t bufferFrames = 0);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    /** Runs one block of the given length; with a delay, a patch:Set of the delay parameter
        goes first in the atom input. */
    void run (uint32_t frames, std::optional<float> delayMs = {});

    /** Runs empty blocks until the latency port reads expected or the time is up (the binding
        applies a host's change on the framework's message thread); returns the last reading. */
    int runUntilLatency (int expected, std::chrono::milliseconds timeout = std::chrono::seconds (10));

    /** Sets the delay through a patch:Set and waits for the latency the host would then see. */
    int setDelay (float delayMs, int expectedLatency);

    int latency() const { return static_cast<int> (latencyValue); }
    /** What the latency port holds, as the plug-in wrote it. */
    float latencyReading() const { return latencyValue; }

    /** Runs one block with these bytes as the atom input, connected where they are: a
        sequence in a buffer of exactly its size shows a read past it to the sanitizers. */
    void runWithInput (uint32_t frames, const std::vector<uint8_t>& sequence);

    /** From now on the atom output is a buffer of exactly this many bytes, and its atom size
        says so: the plug-in may use no more. 0 gives back the large default buffer. */
    void setOutputCapacity (uint32_t bytes);

    /** The ports a host may leave unconnected; connected again with reconnect. */
    enum class Port
    {
        atomIn,
        atomOut,
        latency,
        enabled,
        freeWheeling
    };
    void disconnect (Port port);
    void reconnect (Port port);

    /** The patch:Set messages the plug-in wrote to its atom output in the last block, as
        (property URI, value); nullopt when the output is no well-formed sequence within the
        room it was given, with every event, object and value whole. */
    std::optional<std::vector<std::pair<std::string, float>>> patchSetsOut();

    /** How many of the patch:Set messages the last patchSetsOut read named the plug-in as
        their subject. */
    int subjectsNamedOut() const { return subjectsNamed; }

    /** The output buffer's first bytes, as the plug-in left them. */
    const uint8_t* outputBytes() const { return outputBuffer; }
    uint32_t outputCapacity() const { return outputRoom; }

    std::vector<std::vector<float>> inputs, outputs;
    float enabled = 1.0f;
    float freeWheeling = 0.0f;

    LilvInstance* get() const { return instance; }
    World& getWorld() { return world; }

    /** The processor's state as the binding stores it (its base64 text), through the
        plug-in's state interface. */
    std::string storeStateText();

    /** Hands the plug-in's state interface a stored property of our choosing. */
    LV2_State_Status restoreProperty (const std::string& key, const std::string& type, const std::vector<char>& value);

    /** A value the host's retrieve hands out for its key. With a claimed size the host reports
        that size instead, and hands out an address where nothing can be read (a size past any
        state's bound, which the plug-in must refuse without reading). */
    struct StoredValue
    {
        std::string key, type;
        std::vector<char> value;
        uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        std::optional<size_t> claimedSize = {};
    };

    /** Restores through the state interface with a retrieve that knows only these values. */
    LV2_State_Status restoreValues (const std::vector<StoredValue>& values);

    /** A full save through lilv, written as Turtle text, as a host saves a session. */
    std::string saveStateTurtle();
    /** Restores Turtle text made by saveStateTurtle through lilv. */
    bool restoreStateTurtle (const std::string& turtle);

private:
    World& world;
    const uint32_t maxBlock;
    const AtomUrids atoms;
    LilvInstance* instance = nullptr;
    std::vector<std::unique_ptr<LV2_Feature>> featureStore;
    std::vector<const LV2_Feature*> features;
    std::vector<LV2_Options_Option> optionsStore;
    std::vector<std::vector<uint8_t>> optionValues;
    alignas (8) uint8_t atomIn[8192];
    alignas (8) uint8_t atomOut[8192];
    std::vector<uint8_t> exactOut;
    uint8_t* outputBuffer = atomOut;
    uint32_t outputRoom = sizeof (atomOut) - 8;
    uint32_t ports[5] {};
    int subjectsNamed = 0;
    void* portBuffers[5] {};
    float latencyValue = -1.0f;
    std::unique_ptr<LV2_Atom_Forge> forge;
    std::vector<float> controlValues;
};

/** Decodes the binding's state text: the processor's blob, the saved XML inside it. Empty if
    it is none. */
std::string stateXml (const std::string& stateText);
/** An attribute of the first element named in the XML, empty if absent. */
std::string xmlAttribute (const std::string& xml, const std::string& element, const std::string& attribute);

std::string base64Encode (const std::vector<char>& bytes);
std::vector<char> base64Decode (const std::string& text);
} // namespace lv2_test

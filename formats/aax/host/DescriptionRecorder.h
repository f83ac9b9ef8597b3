#pragma once

#include "../interface/AaxInterface.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::aax::host
{
/** One component as the module described it, properties in the order given. */
struct ComponentRecord
{
    std::vector<std::pair<Property, std::uint32_t>> properties;

    /** The value given for a property, when it was given exactly once. */
    std::optional<std::uint32_t> property (Property property) const;
    int timesGiven (Property property) const;
};

struct EffectRecord
{
    std::vector<std::string> names;
    std::vector<std::uint32_t> categories;
    std::vector<std::pair<ResourceType, std::string>> resources;
    CreateEffectGuiProc createGui = nullptr;
    CreateEffectParametersProc createParameters = nullptr;
    std::vector<ComponentRecord> components;
};

/** Everything ACFRegisterPlugin told the host. */
struct DescriptionRecord
{
    std::vector<std::pair<std::string, EffectRecord>> effects;
    std::vector<std::string> manufacturerNames;
    std::vector<std::string> packageNames;
    std::vector<std::uint32_t> packageVersions;

    /** The collection's calls in the order they came. */
    std::vector<std::string> collectionCalls;
};

/** A host's collection that keeps what a module describes into it. */
class DescriptionRecorder final : public Collection
{
public:
    DescriptionRecorder();
    ~DescriptionRecorder() override;

    const DescriptionRecord& record() const noexcept { return description; }

    EffectDescriptor* newDescriptor() override;
    Result addEffect (const char* identifier, EffectDescriptor* descriptor) override;
    Result setManufacturerName (const char* name) override;
    Result addPackageName (const char* name) override;
    Result setPackageVersion (std::uint32_t version) override;

private:
    class Component;
    class Effect;

    Effect* findEffect (EffectDescriptor* descriptor) const;

    std::vector<std::unique_ptr<Effect>> descriptors;
    DescriptionRecord description;
};
} // namespace vantrel::aax::host

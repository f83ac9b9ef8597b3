/*
 * Records what a module describes through the collection interface as plain data that can be read
 * back afterwards. The collection hands out effect descriptors, and those hand out component
 * descriptors, each owned by the object that made it. Nothing moves up by itself: addComponent
 * copies a component's record into its effect, and addEffect copies the effect's record into the
 * description. A descriptor therefore has to be filled before it is added, since later calls on it
 * don't reach the copy.
 */
#include "DescriptionRecorder.h"

#include <algorithm>

namespace vantrel::aax::host
{
std::optional<std::uint32_t> ComponentRecord::property (Property wanted) const
{
    // A property given twice has no single answer, even when both values agree: canBypass = 1
    // added two times counts 2 and gives an empty result.
    if (timesGiven (wanted) != 1)
        return {};

    for (const auto& [property, value] : properties)
        if (property == wanted)
            return value;

    return {};
}

int ComponentRecord::timesGiven (Property wanted) const
{
    return static_cast<int> (std::count_if (properties.begin(), properties.end(), [wanted] (const auto& entry)
                                            { return entry.first == wanted; }));
}

//==============================================================================
class DescriptionRecorder::Component final : public ComponentDescriptor
{
public:
    Result addProperty (Property property, std::uint32_t value) override
    {
        // Appended without looking for an earlier entry, so that timesGiven() can count repeats.
        record.properties.emplace_back (property, value);
        return Result::ok;
    }

    ComponentRecord record;
};

class DescriptionRecorder::Effect final : public EffectDescriptor
{
public:
    Result addName (const char* name) override
    {
        if (name == nullptr)
            return Result::invalidArgument;

        record.names.emplace_back (name);
        return Result::ok;
    }

    Result addCategory (std::uint32_t category) override
    {
        record.categories.push_back (category);
        return Result::ok;
    }

    Result addResourceInfo (ResourceType type, const char* path) override
    {
        // A null path becomes an empty string, because a std::string cannot be built from null;
        // the entry still shows that the call came.
        record.resources.emplace_back (type, path != nullptr ? path : "");
        return Result::ok;
    }

    Result setEffectGuiCreator (CreateEffectGuiProc create) override
    {
        record.createGui = create;
        return Result::ok;
    }

    Result setEffectParametersCreator (CreateEffectParametersProc create) override
    {
        record.createParameters = create;
        return Result::ok;
    }

    ComponentDescriptor* newComponentDescriptor() override
    {
        // Growing the vector moves only the unique_ptrs, so pointers handed out earlier stay valid
        // for as long as this effect lives.
        return components.emplace_back (std::make_unique<Component>()).get();
    }

    Result addComponent (ComponentDescriptor* component) override
    {
        // Only addresses are compared, so null or another effect's component is refused without
        // being dereferenced.
        const auto found = std::find_if (components.begin(), components.end(), [component] (const auto& ours)
                                         { return ours.get() == component; });

        if (found == components.end())
            return Result::invalidArgument;

        record.components.push_back ((*found)->record);
        return Result::ok;
    }

    EffectRecord record;

private:
    std::vector<std::unique_ptr<Component>> components;
};

//==============================================================================
DescriptionRecorder::DescriptionRecorder() = default;
// Defaulted here because destroying the descriptors needs the complete Effect type, which the
// header only declares.
DescriptionRecorder::~DescriptionRecorder() = default;

EffectDescriptor* DescriptionRecorder::newDescriptor()
{
    description.collectionCalls.emplace_back ("newDescriptor");
    return descriptors.emplace_back (std::make_unique<Effect>()).get();
}

DescriptionRecorder::Effect* DescriptionRecorder::findEffect (EffectDescriptor* descriptor) const
{
    for (const auto& ours : descriptors)
        if (ours.get() == descriptor)
            return ours.get();

    return nullptr;
}

Result DescriptionRecorder::addEffect (const char* identifier, EffectDescriptor* descriptor)
{
    // Logged before the arguments are checked, so a refused call still shows in collectionCalls
    // while effects stays as it was.
    description.collectionCalls.emplace_back ("addEffect");
    auto* effect = findEffect (descriptor);

    if (identifier == nullptr || effect == nullptr)
        return Result::invalidArgument;

    description.effects.emplace_back (identifier, effect->record);
    return Result::ok;
}

Result DescriptionRecorder::setManufacturerName (const char* name)
{
    description.collectionCalls.emplace_back ("setManufacturerName");
    description.manufacturerNames.emplace_back (name != nullptr ? name : "");
    return Result::ok;
}

Result DescriptionRecorder::addPackageName (const char* name)
{
    description.collectionCalls.emplace_back ("addPackageName");
    description.packageNames.emplace_back (name != nullptr ? name : "");
    return Result::ok;
}

Result DescriptionRecorder::setPackageVersion (std::uint32_t version)
{
    description.collectionCalls.emplace_back ("setPackageVersion");
    description.packageVersions.push_back (version);
    return Result::ok;
}
} // namespace vantrel::aax::host

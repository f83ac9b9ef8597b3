/*
 * Checks what a host can read from the module's class factory and create through it. The
 * parameterised test reads each class through three generations of the factory interface and
 * compares the answers with one table row, while the other tests cover the factory's own details,
 * bad indices, reference counts and refused requests. IDs are written as hexadecimal text and
 * converted by the helpers at the top, so the expected values stay independent of the module's own
 * constants. The class count, the table and the first refused index depend on each other and have
 * to change together.
 */
#include "helpers/HostStream.h"
#include "helpers/Vst3Fixtures.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstring>

using namespace Steinberg;

namespace Steinberg
{
// The published compatibility interface, declared from its facts alone (its name included,
// which the sanitizers' type check compares across the module boundary) so that a wrong
// identifier in the module shows here. Outside the anonymous namespace also because there an
// optimising compiler sees that nothing in the program implements it and turns every call on
// it into a pure virtual call, although the object comes from the module.
class IPluginCompatibility : public FUnknown
{
public:
    // Calls go through the virtual table of an object built in another module, so this method's
    // position straight after FUnknown's methods, its signature and its calling convention are all
    // part of the contract.
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
};
} // namespace Steinberg

namespace
{
using CompatibilityInterface = IPluginCompatibility;

FUID publishedCompatibilityInterfaceId()
{
    FUID id;
    id.fromString ("4AFD4B6A35D7C240A5C31414FB7D15E6");
    return id;
}

FUID classIdFromString (const char* text)
{
    FUID id;
    id.fromString (text);
    return id;
}

// The buffer holds the 32 hexadecimal digits of a 16-byte ID and the terminating zero. Returning a
// std::string lets EXPECT_EQ compare the text and print both IDs when they differ.
std::string classIdString (const TUID cid)
{
    char8 text[33] {};
    FUID::fromTUID (cid).toString (text);
    return text;
}

struct ClassCase
{
    int32 index;
    const char* category;
    const char* classId;
    const char* subCategories;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassCase. Without it a failing row would be printed as raw bytes.
void PrintTo (const ClassCase& c, std::ostream* os)
{
    *os << "class " << c.index << " (" << c.category << ")";
}

class FactoryClassTest : public Vst3ModuleTest, public ::testing::WithParamInterface<ClassCase>
{
};

using FactoryTest = Vst3ModuleTest;
} // namespace

TEST_F (FactoryTest, FactoryNamesTheMakerAndListsThreeClasses)
{
    PFactoryInfo info;
    ASSERT_EQ (module.getFactory().getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Orrisby");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // The comparison is for equality, so any flag set besides kUnicode fails too.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ (module.getFactory().countClasses(), 3);
}

// Every class carries the same identity; only the category, the ID and the sub-categories
// tell them apart. All three ways a host may read the list must agree.
TEST_P (FactoryClassTest, ClassInfoIsTheSameThroughEveryInterface)
{
    // The newer interfaces are asked of the same factory object, and a null result means that it
    // does not offer them. The assertions stop the test there, before either pointer is used.
    const auto c = GetParam();
    const auto factory2 = queryVst3<IPluginFactory2> (&module.getFactory());
    const auto factory3 = queryVst3<IPluginFactory3> (&module.getFactory());
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    PClassInfo info;
    ASSERT_EQ (module.getFactory().getClassInfo (c.index, &info), kResultOk);
    EXPECT_STREQ (info.category, c.category);
    EXPECT_EQ (classIdString (info.cid), c.classId);
    EXPECT_STREQ (info.name, "Vantrel");
    EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);

    PClassInfo2 info2;
    ASSERT_EQ (factory2->getClassInfo2 (c.index, &info2), kResultOk);
    EXPECT_STREQ (info2.category, c.category);
    EXPECT_EQ (classIdString (info2.cid), c.classId);
    EXPECT_STREQ (info2.name, "Vantrel");
    EXPECT_STREQ (info2.vendor, "Orrisby");
    EXPECT_STREQ (info2.version, "1.2.4");
    EXPECT_STREQ (info2.sdkVersion, kVstVersionString) << "the SDK version of the interfaces the module is built with";
    EXPECT_STREQ (info2.subCategories, c.subCategories);
    EXPECT_EQ (info2.classFlags, 0u);
    EXPECT_EQ (info2.cardinality, PClassInfo::kManyInstances);

    PClassInfoW infoW;
    // In this structure the name, vendor and versions are UTF-16 and need converting, whereas the
    // category and sub-categories are still 8-bit strings and are compared directly.
    ASSERT_EQ (factory3->getClassInfoUnicode (c.index, &infoW), kResultOk);
    EXPECT_STREQ (infoW.category, c.category);
    EXPECT_EQ (classIdString (infoW.cid), c.classId);
    EXPECT_EQ (toUtf8 (infoW.name), "Vantrel");
    EXPECT_EQ (toUtf8 (infoW.vendor), "Orrisby");
    EXPECT_EQ (toUtf8 (infoW.version), "1.2.4");
    EXPECT_EQ (toUtf8 (infoW.sdkVersion), kVstVersionString);
    EXPECT_STREQ (infoW.subCategories, c.subCategories);
    EXPECT_EQ (infoW.classFlags, 0u);
    EXPECT_EQ (infoW.cardinality, PClassInfo::kManyInstances);
}

// The index in each row is the class's position in the factory's list, so reordering the classes
// breaks these rows even if nothing else about them changes.
INSTANTIATE_TEST_SUITE_P (Classes,
                          FactoryClassTest,
                          ::testing::Values (ClassCase {0, "Audio Module Class", "ABCDEF019182FAEB4F726279436D7730", "Fx"},
                                             ClassCase {1, "Component Controller Class", "ABCDEF011234ABCD4F726279436D7730", "Fx"},
                                             ClassCase {2, "Plugin Compatibility Class", "ABCDEF01C0DEF00D4F726279436D7730", ""}));

TEST_F (FactoryTest, IndicesOutsideTheListAreRefused)
{
    const auto factory3 = queryVst3<IPluginFactory3> (&module.getFactory());
    ASSERT_NE (factory3, nullptr);

    // With three classes the valid indices are 0 to 2, so these are the one just below, the first
    // past the end and one far beyond it.
    for (const int32 index : {-1, 3, 1000})
    {
        PClassInfo info;
        PClassInfo2 info2;
        PClassInfoW infoW;
        EXPECT_NE (factory3->getClassInfo (index, &info), kResultOk) << index;
        EXPECT_NE (factory3->getClassInfo2 (index, &info2), kResultOk) << index;
        EXPECT_NE (factory3->getClassInfoUnicode (index, &infoW), kResultOk) << index;
    }
}

TEST_F (FactoryTest, EveryCallOfTheEntryPointHandsOutAFactoryWithOneReference)
{
    using GetFactory = IPluginFactory*(PLUGIN_API*)();
    GetFactory getFactory = nullptr;
    auto* symbol = module.findSymbol ("GetPluginFactory");
    ASSERT_NE (symbol, nullptr);
    // Copies the pointer's bits into a function pointer variable instead of casting the symbol to
    // the function type.
    std::memcpy (&getFactory, &symbol, sizeof (getFactory));

    auto* first = getFactory();
    auto* second = getFactory();
    ASSERT_NE (first, nullptr);
    EXPECT_NE (first, second);
    EXPECT_EQ (first->countClasses(), 3);

    // Starts as its own address, so it is certainly not null, and the null check below proves that
    // the refused query cleared it.
    void* unknownInterface = &unknownInterface;
    EXPECT_EQ (first->queryInterface (Vst::IComponent::iid, &unknownInterface), kNoInterface);
    EXPECT_EQ (unknownInterface, nullptr);

    // Reaching zero on the first release shows that each factory was handed out with exactly one
    // reference and that the failed query added none.
    EXPECT_EQ (first->release(), 0u);
    EXPECT_EQ (second->release(), 0u);
}

TEST_F (FactoryTest, CompatibilityClassDeclaresNoReplacedPlugins)
{
    const auto classId = classIdFromString ("ABCDEF01C0DEF00D4F726279436D7730");
    CompatibilityInterface* compatibility = nullptr;

    // Both IDs are temporaries whose bytes are passed by pointer. They live until the end of the
    // full expression, which covers the whole call.
    ASSERT_EQ (module.getFactory().createInstance (classId.toTUID(), publishedCompatibilityInterfaceId().toTUID(), reinterpret_cast<void**> (&compatibility)), kResultOk);
    ASSERT_NE (compatibility, nullptr);

    IPtr<HostStream> stream = owned (new HostStream());
    EXPECT_EQ (compatibility->getCompatibilityJSON (stream), kResultTrue);
    // The text is built from the byte range because a stream's contents carry no terminating zero.
    EXPECT_EQ (std::string (stream->getBytes().begin(), stream->getBytes().end()), "[]");
    EXPECT_EQ (compatibility->getCompatibilityJSON (nullptr), kInvalidArgument);

    // This is a raw pointer, so the reference from createInstance is given back by hand. Zero
    // shows that it was the only one.
    EXPECT_EQ (compatibility->release(), 0u);
}

TEST_F (FactoryTest, CreateInstanceRefusesUnknownClassesAndInterfaces)
{
    struct Request
    {
        const char* classId;
        FUID interfaceId;
    };

    // The first two rows pair a listed class with an interface that belongs to another class. The
    // last asks for FUnknown, which every object supports, so there the refusal has to come from
    // the class ID.
    for (const auto& request : {Request {"ABCDEF01C0DEF00D4F726279436D7730", Vst::IComponent::iid},
                                Request {"ABCDEF019182FAEB4F726279436D7730", publishedCompatibilityInterfaceId()},
                                Request {"00000000000000000000000000000000", FUnknown::iid}})
    {
        void* object = &object;
        EXPECT_NE (module.getFactory().createInstance (classIdFromString (request.classId).toTUID(), request.interfaceId.toTUID(), &object), kResultOk)
            << request.classId;
        EXPECT_EQ (object, nullptr) << request.classId;
    }
}

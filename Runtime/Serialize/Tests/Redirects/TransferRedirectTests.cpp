#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/TransferRedirects.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CoreClassTransfers.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

// The serialization layer installs NamedObject's redirects from above; the
// placeholders below NamedObject find them through their base chain.
namespace
{
class TransferRedirectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        RegisterAllClasses();
        Object::InitializeClassRegistry();
        InstallCoreClassTransfers();
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
    }
};

TEST_F(TransferRedirectTest, PlaceholderBelowNamedObjectWritesAndReadsItsName)
{
    Object* material = Object::Produce(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault);
    material->SetName("Gem");
    std::vector<UInt8> bytes;
    {
        MemoryStreamWriter provider(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(provider);
        material->VirtualRedirectTransfer(writer);
        writer.FinishWriting();
    }
    // Length, text without terminator, padding to 4.
    EXPECT_EQ(bytes, (std::vector<UInt8> {3, 0, 0, 0, 'G', 'e', 'm', 0}));

    // Big-endian data: the length is byte-swapped.
    const std::vector<UInt8> swapped = {0, 0, 0, 5, 'S', 't', 'o', 'n', 'e', 0, 0, 0};
    Object* mesh = Object::Produce(ClassID::Mesh, 0, kMemGeometry, kCreateObjectDefault);
    {
        MemoryStreamReader provider(swapped);
        StreamedBinaryRead<true> reader(kTransferSwapEndian);
        reader.Init(provider, 0, swapped.size());
        mesh->VirtualRedirectTransfer(reader);
    }
    EXPECT_STREQ(mesh->GetName(), "Stone");
    EXPECT_EQ(static_cast<NamedObject*>(mesh)->GetNameString().GetBlockLabel(), kMemGeometry);

    // A class outside NamedObject's chain finds no record: nothing is written.
    Object* plain = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    std::vector<UInt8> none;
    {
        MemoryStreamWriter provider(none);
        StreamedBinaryWrite<false> writer;
        writer.Init(provider);
        plain->VirtualRedirectTransfer(writer);
        writer.FinishWriting();
    }
    EXPECT_TRUE(none.empty());
}
} // namespace

#pragma once

// The settings managers' tests: the game-object class start-up with the
// three settings classes as real owners, byte builders for records typed
// field by field, and the streamed transfers in both byte orders.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Player/Settings/SettingsClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/Tests/SerializedFileFixtures.h"

namespace settingstest
{
class SettingsTest : public gotest::UtilityTest
{
protected:
    void BeforeRegisterAllClasses() override { RegisterSettingsClassOwners(); }
    void SetUp() override
    {
        gotest::UtilityTest::SetUp();
        ResetManagerContext();
        InitializeManagerContext();
    }
    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    // Made and installed in its manager slot.
    template <class T>
    static T* Install(int slot)
    {
        T* manager = Make<T>();
        SetGameManagerAt(slot, manager);
        return manager;
    }
};

// A record typed by hand in one byte order.
struct Record
{
    FixtureBytes b;
    explicit Record(bool big) { b.big = big; }
    void Int(SInt32 v) { b.I32(v); }
    void UInt(UInt32 v) { b.I32(SInt32(v)); }
    void Float(float v)
    {
        UInt32 bits;
        std::memcpy(&bits, &v, 4);
        b.I32(SInt32(bits));
    }
    void Bool(bool v) { b.U8(v ? 1 : 0); }
    void Align() { b.PadTo(4); }
    // Length, bytes, then aligned to 4.
    void String(const std::string& text)
    {
        b.I32(SInt32(text.size()));
        b.bytes.insert(b.bytes.end(), text.begin(), text.end());
        Align();
    }
    std::vector<UInt8>& Bytes() { return b.bytes; }
};

template <bool kSwap, class T>
std::vector<UInt8> WriteInOrder(T& object)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<kSwap> writer(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    writer.Init(provider);
    writer.Transfer(object, "Base");
    writer.FinishWriting();
    return bytes;
}
} // namespace settingstest

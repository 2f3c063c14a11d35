#pragma once

// The settings managers' tests: the game-object class start-up with the
// three settings classes as real owners, byte builders for records typed
// field by field, and the streamed transfers in both byte orders.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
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

// A registry folder of the test's own ($KAVIO_REGISTRY_DIR), with the
// preferences' memory emptied on the way in and out.
class TestRegistry
{
public:
    bool Make()
    {
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/registry_XXXXXX";
        if (!mkdtemp(&m_Folder[0]))
            return false;
        setenv("KAVIO_REGISTRY_DIR", m_Folder.c_str(), 1);
        ResetPlayerPrefsForTests();
        return true;
    }
    bool Remove()
    {
        ResetPlayerPrefsForTests();
        unsetenv("KAVIO_REGISTRY_DIR");
        const std::string command = "rm -rf '" + m_Folder + "'";
        return system(command.c_str()) == 0;
    }

private:
    std::string m_Folder;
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

// The input manager read from a serialized file through the persistent
// object manager, as the start-up reads it from "mainData": its axes typed
// from the stored layout (written in both byte orders, with type trees), or
// none at all.

#include <cstdlib>

#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Platform/Windows/Input/Tests/InputTestFixture.h"
#include "Runtime/Serialize/CoreClassTransfers.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace inputtest
{
namespace
{
// One stored axis of layout version 3, keys as names.
struct StoredAxis
{
    // Buttons are stored as key names, while the loaded InputAxis holds key codes, so loading has
    // to convert them.
    std::string m_Name, descriptiveName, descriptiveNegativeName;
    std::string negativeButton, positiveButton, altNegativeButton, altPositiveButton;
    float gravity = 0.0f, dead = 0.0f, sensitivity = 0.0f;
    bool snap = false, invert = false;
    int type = 0, axis = 0, joyNum = 0;

    static const char* GetTypeString() { return "InputAxis"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // The version and the order of the calls below define the stored layout. Changing either
        // changes what the loader is asked to read.
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(descriptiveName, "descriptiveName");
        transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
        transfer.Transfer(negativeButton, "negativeButton");
        transfer.Transfer(positiveButton, "positiveButton");
        transfer.Transfer(altNegativeButton, "altNegativeButton");
        transfer.Transfer(altPositiveButton, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        // The two bools take two bytes. Aligning pads them to four, so the ints that follow start
        // on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joyNum, "joyNum");
    }
};

struct StoredInputManager
{
    // Carries the class ID of the real manager, so the loader makes an InputManager from this
    // stand-alone struct.
    static constexpr ClassID kClassID = ClassID::InputManager;
    static const char* GetClassStringStatic() { return "InputManager"; }
    std::vector<StoredAxis> m_Axes;
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(m_Axes, "m_Axes"); }
};

// Writes no m_Axes field at all, which differs from writing an array of length zero: the loader
// finds nothing to replace the axes with.
struct StoredEmptyManager
{
    static constexpr ClassID kClassID = ClassID::InputManager;
    static const char* GetClassStringStatic() { return "InputManager"; }
    template <class T>
    void Transfer(T&)
    {
    }
};
} // namespace

// Gives each test its own temporary folder and a persistent object manager that resolves file
// names against it.
class StoredInputManagerTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        InstallCoreClassTransfers();
        const char* tmp = getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. The six X characters must end the path,
        // because mkdtemp replaces them in place with a unique suffix; the base folder can
        // therefore be set only after that call.
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/input_manager_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
    }
    void TearDown() override
    {
        // The manager goes before the folder it reads from is deleted.
        DestroyPersistentObjectManager();
        InputTest::TearDown();
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // Writes one object to a file in the test folder, then loads it through the persistent manager
    // by file name and local ID. The result is null if nothing was loaded or the object is not an
    // InputManager, so callers assert on it first.
    template <class T>
    InputManager* WriteAndLoad(const std::string& name, T& stored, bool bigEndian)
    {
        SerializedFileWriterSettings settings;
        settings.bigEndian = bigEndian;
        SerializedFileWriter writer(settings);
        writer.AddObject(1, stored);
        // A fatal assertion needs a function returning void, so a failed write is only recorded
        // here and the load is still tried.
        EXPECT_TRUE(writer.WriteToFile(m_Folder + "/" + name));
        // The local ID 1 must match the one given to AddObject, and the name is relative to the
        // base folder.
        const int id = GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID(name, 1);
        return dynamic_cast<InputManager*>(LoadPersistentObject(id));
    }
    std::string m_Folder;
};

TEST_F(StoredInputManagerTest, StoredAxesInBothByteOrders)
{
    StoredAxis fire;
    fire.m_Name = "Boost";
    fire.descriptiveNegativeName = "Brake";
    fire.positiveButton = "left shift";
    // Key names are case-sensitive, so this one is expected to load as code 0.
    fire.negativeButton = "Left Shift"; // no key name: no key
    fire.altPositiveButton = "joystick 3 button 7";
    fire.gravity = 10.0f;
    fire.dead = 0.5f;
    fire.sensitivity = 2.0f;
    fire.invert = true;
    fire.type = 2;
    fire.axis = 5;
    fire.joyNum = 3;
    StoredInputManager stored;
    // Two axes in a row show that the reader ends the first at the right byte: a wrong size or
    // padding would spoil the name and joyNum of the second.
    stored.m_Axes = {fire, fire};
    stored.m_Axes[1].m_Name = "Second";
    for (bool bigEndian : {false, true})
    {
        // Each byte order gets its own file name, so the second pass reads its own file and not
        // the first one.
        InputManager* loaded = WriteAndLoad(bigEndian ? "big" : "little", stored, bigEndian);
        ASSERT_NE(loaded, nullptr) << bigEndian;
        ASSERT_EQ(loaded->GetAxes().size(), 2u);
        const InputAxis& axis = loaded->GetAxes()[0];
        EXPECT_EQ(axis.m_Name, "Boost");
        EXPECT_EQ(axis.descriptiveNegativeName, "Brake");
        EXPECT_EQ(axis.positiveButton, 304);
        EXPECT_EQ(axis.negativeButton, 0);
        // Joystick 3 starts at 330 + 20 * 3 = 390, and button 7 makes it 397.
        EXPECT_EQ(axis.altPositiveButton, 330 + 60 + 7);
        EXPECT_EQ(axis.gravity, 10.0f);
        EXPECT_EQ(axis.dead, 0.5f);
        EXPECT_EQ(axis.sensitivity, 2.0f);
        EXPECT_TRUE(axis.invert);
        EXPECT_EQ(axis.type, 2);
        EXPECT_EQ(axis.axis, 5);
        EXPECT_EQ(axis.joyNum, 3);
        EXPECT_EQ(loaded->GetAxes()[1].m_Name, "Second");
        EXPECT_EQ(loaded->GetAxes()[1].joyNum, 3);
    }
}

TEST_F(StoredInputManagerTest, AManagerStoredWithoutAxesKeepsTheDefaults)
{
    StoredEmptyManager stored;
    InputManager* loaded = WriteAndLoad("mainData", stored, false);
    ASSERT_NE(loaded, nullptr);
    // The file holds no axes, so these 15 are the ones the manager had before reading.
    ASSERT_EQ(loaded->GetAxes().size(), 15u);
    EXPECT_EQ(loaded->GetAxes()[0].m_Name, "Horizontal");
    EXPECT_EQ(loaded->GetAxes()[14].m_Name, "Jump");
}
} // namespace inputtest

namespace inputtest
{
// The data-folder writer stores the input manager with its axes; the loader
// reads them back from "mainData" with the stored type tree.
TEST(StoredInputManagerDataFolder, MainDataCarriesTheDefaultAxes)
{
    // This test has no fixture, so it resets the engine state itself, here and again at the end.
    ResetEngineStateForTests();
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/input_data_XXXXXX";
    ASSERT_NE(mkdtemp(&folder[0]), nullptr);
    DataFolderDescription description = DefaultDataFolderDescription();
    description.builtinResources = false;
    ASSERT_TRUE(WriteDataFolder(folder, description));

    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            // The base registration runs first, then the input manager class is added, before
            // anything is loaded from the folder.
            LoadingClassStartup::RegisterClassOwners();
            RegisterInputManagerClass();
        }
    } startup;
    RunClassStartup(startup);
    CreatePersistentObjectManager();
    GetPersistentObjectManager()->SetBaseFolder(folder);
    ManagerPairList managers;
    FindGlobalManagersInFile("mainData", managers);
    // Stays null if the file lists no input manager, which the assertion after the loop catches.
    InputManager* loaded = nullptr;
    for (const auto& [classID, instanceID] : managers)
        if (classID == int(ClassID::InputManager))
            loaded = dynamic_cast<InputManager*>(LoadPersistentObject(instanceID));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetAxes().size(), 15u);
    EXPECT_EQ(loaded->GetAxes()[2].m_Name, "Fire1");
    // Code 323 is "mouse 0", the first of the mouse button codes.
    EXPECT_EQ(loaded->GetAxes()[2].altPositiveButton, 323);
    EXPECT_EQ(loaded->GetAxes()[10].dead, 0.19f);
    // The axes came from the file: the stored object holds a count and 15
    // axes of at least 56 bytes each (seven empty texts, three floats, two
    // bytes with their alignment, three ints), not an empty manager.
    GetPersistentObjectManager()->Lock();
    // The stream is used only between Lock and Unlock; the size is copied out so that it can be
    // checked afterwards.
    SerializedFile* file = GetPersistentObjectManager()->GetStreamByPath("mainData");
    ASSERT_NE(file, nullptr);
    // Zero remains if no stored object has the class ID, and then the size check fails.
    size_t storedSize = 0;
    for (const SerializedObjectInfo& info : file->GetObjects())
        if (file->StoredClassID(info.pathID) == int(ClassID::InputManager))
            storedSize = info.byteSize;
    GetPersistentObjectManager()->Unlock();
    // The bound is 4 + 15 * 56 = 844 bytes. An axis takes 28 for seven text lengths, 12 for the
    // floats, 4 for the padded bools and 12 for the ints; non-empty texts only add to it. The axis
    // count alone would prove nothing, since a manager stored without axes also ends up with 15.
    EXPECT_GE(storedSize, 4u + 15u * 56u);

    DestroyPersistentObjectManager();
    ResetEngineStateForTests();
    const std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(system(command.c_str()), 0);
}
} // namespace inputtest

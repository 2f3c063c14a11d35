// The built-in resource registry over a built-in resource file written by the
// project's own writer and read through the persistent object manager, with
// "library/kavio default resources" remapped to it as the player does; and a
// resource manager read from a written file.

#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/TransferRedirects.h"
#include "Runtime/Serialize/CoreClassTransfers.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace gotest
{
namespace
{
// Class ids typed from the class table.
const int kMaterial = 21, kTexture2D = 28, kMesh = 43, kShader = 48, kMonoBehaviour = 114, kMonoScript = 115,
          kFont = 128;

// Carries just what the writer needs to store an object as a Material: the class id, the class
// name and a Transfer that writes m_Name. Its default name is checked by no test; what matters is
// the class.
struct MaterialForm
{
    static constexpr ClassID kClassID = ClassID::Material;
    static const char* GetClassStringStatic() { return "Material"; }
    std::string m_Name = "not a shader";
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
    }
};

// Transfer is inherited, while the class id and class string are redeclared and hide those of
// MaterialForm. Static members are not virtual, so the object must be handed over as a TextureForm
// to be written as a Texture2D.
struct TextureForm : MaterialForm
{
    static constexpr ClassID kClassID = ClassID::Texture2D;
    static const char* GetClassStringStatic() { return "Texture2D"; }
};

// Returns the type pointer it is given as the class, so a test can pass the address of a
// ScriptingClass wherever a System.Type is expected.
class TypeHost : public FakeScriptingHost
{
public:
    // The test's System.Type stand-ins are the scripting classes themselves.
    ScriptingClass* GetClassFromSystemType(void* type) override { return static_cast<ScriptingClass*>(type); }
};

class BuiltinResourceTest : public UtilityTest
{
protected:
    // ResourceManager has to be registered through this hook so that the last test can produce one
    // and read it back by its class id.
    void BeforeRegisterAllClasses() override { RegisterResourceManagerClass(); }
    void SetUp() override
    {
        // The base fixture sets up first; the transfers, the folder and the manager are added on
        // top of it.
        UtilityTest::SetUp();
        InstallCoreClassTransfers();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/builtin_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
    }
    void TearDown() override
    {
        // Engine state is reset before the base fixture takes down what it set up, and the folder
        // is deleted last, when no stream should be using it.
        ResetEngineStateForTests();
        UtilityTest::TearDown();
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // The path is given in lower case while the registry reports "Library/..." with a capital. The
    // remap still applies, as paths are compared without regard to case.
    void RemapTo(const std::string& file)
    {
        GetPersistentObjectManager()->SetPathRemap("library/kavio default resources", file);
    }
    // After this the table is filled, but the file has not been opened yet: that happens at the
    // first successful look-up. The remap has to be in place by then.
    void WriteAndFill()
    {
        ASSERT_TRUE(WriteBuiltinResourceFiles(m_Folder));
        RemapTo(m_Folder + "/Resources/kavio default resources");
        GetBuiltinResourceRegistry().InitializeResources();
    }
    static Object* Find(int classID, const char* name) { return GetBuiltinResourceRegistry().Find(classID, name); }

    std::string m_Folder;
};

// The message for a name and class that are in the table but whose object cannot be delivered.
// Look-ups outside the table stay silent, and the tests below rely on that difference.
const char kNotLoaded[] = "The resource Internal-ErrorShader.shader could not be loaded from the resource file!";

TEST_F(BuiltinResourceTest, BeforeTheTableIsFilledAndAfterReleaseLookUpsAreNullWithoutAMessage)
{
    // The file is written and remapped before the first look-up, so the null answers come from the
    // empty table and not from a missing file.
    ASSERT_TRUE(WriteBuiltinResourceFiles(m_Folder));
    RemapTo(m_Folder + "/Resources/kavio default resources");
    EXPECT_FALSE(GetBuiltinResourceRegistry().IsFilled());
    EXPECT_EQ(Find(kFont, "Arial.ttf"), nullptr);
    EXPECT_EQ(FindBuiltinResource(kShader, "Internal-ErrorShader.shader"), nullptr);

    GetBuiltinResourceRegistry().InitializeResources();
    EXPECT_NE(Find(kFont, "Arial.ttf"), nullptr);
    // Releasing empties the entries and the file path together and brings back the state before
    // filling: a look-up is null and logs nothing, although the file is still there.
    GetBuiltinResourceRegistry().ReleaseResources();
    EXPECT_FALSE(GetBuiltinResourceRegistry().IsFilled());
    EXPECT_TRUE(GetBuiltinResourceRegistry().GetEntries().empty());
    EXPECT_TRUE(GetBuiltinResourceRegistry().GetFilePath().empty());
    EXPECT_EQ(Find(kFont, "Arial.ttf"), nullptr);
    EXPECT_TRUE(CapturedLog::Messages().empty());
}

TEST_F(BuiltinResourceTest, FillingAllocatesIdsWithoutOpeningTheFileAndSortsByNameThenClass)
{
    // No file at all: filling must not need one.
    GetBuiltinResourceRegistry().InitializeResources();
    PersistentObjectManager& persistent = *GetPersistentObjectManager();
    EXPECT_FALSE(persistent.IsStreamLoaded("library/kavio default resources"));
    EXPECT_EQ(GetBuiltinResourceRegistry().GetFilePath(), "Library/kavio default resources");

    const std::vector<BuiltinResourceEntry>& entries = GetBuiltinResourceRegistry().GetEntries();
    ASSERT_EQ(entries.size(), 71u); // 45 named entries and 26 skin images
    for (size_t i = 1; i < entries.size(); ++i)
    {
        // Comparing neighbours strictly also proves that no two entries share both name and class,
        // so a look-up by that pair has one answer.
        const int byName = std::strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(byName < 0 || (byName == 0 && entries[i - 1].classID < entries[i].classID)) << entries[i].name;
    }
    // Byte-wise order: capitals before lower case, '-' before letters.
    EXPECT_STREQ(entries.front().name, "Arial.ttf");
    EXPECT_STREQ(entries.back().name, "pyramid.fbx");

    // "Arial.ttf": Material 10100, Font 10102, Texture2D 10103, in class order.
    struct Expected
    {
        // The class decides between equal names, not the local id: 21 < 28 < 128 puts local id
        // 10103 before 10102.
        int index, classID, localID;
    } arial[] = {{0, kMaterial, 10100}, {1, kTexture2D, 10103}, {2, kFont, 10102}};
    for (const Expected& e : arial)
    {
        EXPECT_STREQ(entries[e.index].name, "Arial.ttf");
        EXPECT_EQ(entries[e.index].classID, e.classID);
        EXPECT_EQ(entries[e.index].localID, e.localID);
        // The lower-case path names the same file index.
        EXPECT_EQ(entries[e.index].instanceID,
                  persistent.GetInstanceIDFromPathAndLocalID("library/kavio default resources", e.localID));
    }
    // Checked again because the loop above asked the manager for ids, which must not open the file
    // either.
    EXPECT_FALSE(persistent.IsStreamLoaded("library/kavio default resources"));
}

TEST_F(BuiltinResourceTest, EveryEntryLoadsFromTheWrittenFileWithItsClassAndName)
{
    WriteAndFill();
    // A sample of the table typed by hand: (name, class, local id).
    struct Row
    {
        const char* name;
        int classID;
        int localID;
    } rows[] = {{"Internal-ErrorShader.shader", kShader, 17},
                {"Soft.psd", kTexture2D, 10001},
                {"Font.shader", kShader, 10101},
                {"Font.mat", kMaterial, 10104},
                {"Cube.fbx", kMesh, 10202},
                {"Sprites-Default.mat", kMaterial, 10754},
                {"GameSkin/GameSkin.guiskin", kMonoBehaviour, 11000},
                {"GameSkin/box.png", kTexture2D, 11001},
                {"GameSkin/slidert humb hover.png", kTexture2D, 11012},
                {"GameSkin/textfield hover.png", kTexture2D, 11026},
                {"GUISkin", kMonoScript, 12001}};
    PersistentObjectManager& persistent = *GetPersistentObjectManager();
    for (const Row& row : rows)
    {
        Object* object = Find(row.classID, row.name);
        ASSERT_NE(object, nullptr) << row.name;
        EXPECT_EQ(object->GetClassID(), row.classID) << row.name;
        // The object found is the one under the listed local id. A look-up that hit another object
        // of the same class would pass the class check and fail here.
        EXPECT_EQ(object->GetInstanceID(),
                  persistent.GetInstanceIDFromPathAndLocalID("Library/kavio default resources", row.localID));
    }
    // And every entry of the table, through the plain function.
    for (const BuiltinResourceEntry& entry : GetBuiltinResourceRegistry().GetEntries())
    {
        Object* object = FindBuiltinResource(entry.classID, entry.name);
        ASSERT_NE(object, nullptr) << entry.name;
        EXPECT_EQ(object->GetClassID(), entry.classID) << entry.name;
        // Only classes derived from NamedObject have a stored name to compare, so the check is
        // skipped for others.
        if (Object::IsClassDerivedFrom(entry.classID, NamedObject::kClassID))
        {
            EXPECT_STREQ(object->GetName(), entry.name);
        }
    }
    // The three "Arial.ttf" objects are different ones.
    Object* font = Find(kFont, "Arial.ttf");
    Object* material = Find(kMaterial, "Arial.ttf");
    Object* texture = GetBuiltinResourceRegistry().Find(kTexture2D, "Arial.ttf");
    EXPECT_NE(font, material);
    EXPECT_NE(font, texture);
    EXPECT_NE(material, texture);
    // The second look-up returns the same pointer, so the object already in memory is reused.
    EXPECT_EQ(Find(kFont, "Arial.ttf"), font) << "found again, not loaded twice";
    EXPECT_TRUE(CapturedLog::Messages().empty());
}

TEST_F(BuiltinResourceTest, UnknownNameOrClassIsNullWithoutAMessage)
{
    WriteAndFill();
    // "Cube.fbx" is in the table as a Mesh only. The right name with another class finds nothing,
    // just like an unknown name.
    EXPECT_EQ(Find(kTexture2D, "Cube.fbx"), nullptr);
    EXPECT_EQ(Find(kMesh, "cube.fbx"), nullptr) << "names are compared byte-wise";
    EXPECT_EQ(Find(kShader, "NoSuch.shader"), nullptr);
    EXPECT_EQ(Find(kShader, ""), nullptr);
    // A null name is accepted and treated like a name that is not in the table.
    EXPECT_EQ(Find(kShader, nullptr), nullptr);
    // A base class is not the class of an entry: the key is exact.
    EXPECT_EQ(Find(130, "Arial.ttf"), nullptr);
    EXPECT_TRUE(CapturedLog::Messages().empty());
}

TEST_F(BuiltinResourceTest, KnownEntryWithoutAFileBehindItLogsTheError)
{
    // Filling succeeds without the file, because it only allocates ids. The failure shows at the
    // first look-up, and then with a message, since the entry itself is known.
    RemapTo(m_Folder + "/Resources/missing");
    GetBuiltinResourceRegistry().InitializeResources();
    EXPECT_EQ(Find(kShader, "Internal-ErrorShader.shader"), nullptr);
    EXPECT_EQ(CapturedLog::Count(kNotLoaded), 1u);
}

TEST_F(BuiltinResourceTest, KnownEntryLoadedWithAnotherClassLogsTheError)
{
    // Object 17 of this file is a Material, not a Shader.
    SerializedFileWriter writer;
    MaterialForm material;
    // 17 is the local id the table lists for "Internal-ErrorShader.shader", so the look-up arrives
    // at this Material.
    writer.AddObject(17, material);
    ASSERT_TRUE(writer.WriteToFile(m_Folder + "/wrong class"));
    RemapTo(m_Folder + "/wrong class");
    GetBuiltinResourceRegistry().InitializeResources();
    // The registry compares the class of the loaded object with that of the entry and answers null
    // on a mismatch. This keeps a caller from casting a Material to a Shader.
    EXPECT_EQ(Find(kShader, "Internal-ErrorShader.shader"), nullptr);
    EXPECT_EQ(CapturedLog::Count(kNotLoaded), 1u);
    const int id = GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID("library/kavio default resources", 17);
    // The object stays registered under its id after the look-up has refused it; the registry
    // rejects it but does not delete it.
    Object* loaded = Object::FindByInstanceID(id);
    ASSERT_NE(loaded, nullptr) << "the object itself was loaded";
    EXPECT_EQ(loaded->GetClassID(), kMaterial);
}

TEST_F(BuiltinResourceTest, ExtraFileIsAValidSerializedFile)
{
    ASSERT_TRUE(WriteBuiltinResourceFiles(m_Folder));
    PersistentObjectManager& persistent = *GetPersistentObjectManager();
    persistent.Lock();
    // The path is relative to the base folder and has no remap. A stream that is not null means
    // that the file was found and accepted as a serialized file.
    SerializedFile* extra = persistent.GetStreamByPath("Resources/kavio_builtin_extra");
    persistent.Unlock();
    EXPECT_NE(extra, nullptr);
    EXPECT_TRUE(CapturedLog::Messages().empty());
}

TEST_F(BuiltinResourceTest, ScriptedQueryChecksThePathAndTheScriptingType)
{
    WriteAndFill();
    TypeHost host;
    ScriptingClass objectClass{"Object"};
    ScriptingClass fontClass{"Font", "", &objectClass};
    ScriptingClass textureClass{"Texture2D", "", &objectClass};
    ScriptingClass behaviourClass{"MonoBehaviour", "", &objectClass};
    ScriptingClass skinClass{"GUISkin", "", &objectClass};
    // Links native class ids to scripting classes. GUISkin has no entry of its own, since such
    // objects are stored under the MonoBehaviour class id.
    host.engineClasses = {{kFont, &fontClass}, {kTexture2D, &textureClass}, {kMonoBehaviour, &behaviourClass}};
    SetScriptingHostInterface(&host);

    // An empty and a null path each raise "Invalid path" in the host and also return null.
    EXPECT_EQ(GetBuiltinResource(&fontClass, ""), nullptr);
    EXPECT_EQ(GetBuiltinResource(&fontClass, nullptr), nullptr);
    EXPECT_EQ(host.exceptions, std::vector<std::string>({"Invalid path", "Invalid path"}));

    EXPECT_EQ(GetBuiltinResource(&fontClass, "Arial.ttf"), Find(kFont, "Arial.ttf"));
    EXPECT_EQ(GetBuiltinResource(&textureClass, "Arial.ttf"), Find(kTexture2D, "Arial.ttf"));
    // Here the path is valid but names no font: the answer is null without an exception, as the
    // unchanged count of 2 at the end confirms.
    EXPECT_EQ(GetBuiltinResource(&fontClass, "Cube.fbx"), nullptr);

    // The skin is a script object stored as a MonoBehaviour: answered only
    // when its script's class is the type asked for.
    Object* skin = Find(kMonoBehaviour, "GameSkin/GameSkin.guiskin");
    ASSERT_NE(skin, nullptr);
    // Still null, because the host knows no script class for this behaviour yet. The object is
    // found, but its type cannot be confirmed.
    EXPECT_EQ(GetBuiltinResource(&skinClass, "GameSkin/GameSkin.guiskin"), nullptr);
    Kavio::Component* skinBehaviour = dynamic_cast<Kavio::Component*>(skin);
    ASSERT_NE(skinBehaviour, nullptr);
    // Once the host reports GUISkin as the script class of this component, the same query returns
    // the skin.
    host.behaviours[skinBehaviour] = &skinClass;
    EXPECT_EQ(GetBuiltinResource(&skinClass, "GameSkin/GameSkin.guiskin"), skin);
    EXPECT_EQ(host.exceptions.size(), 2u);
}
TEST_F(BuiltinResourceTest, ResourceManagerReadFromAFileResolvesItsReferencesAndPreloadsDependencies)
{
    // Path id 1: the manager; 2 and 3: textures; "icons/a" -> 2, which
    // depends on 3. In-memory ids 501 and 502 stand for the textures.
    ResourceManager* manager = static_cast<ResourceManager*>(
        Object::Produce(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The key is added as "Icons/A" and later looked up as "ICONS/a", so resource paths match in
    // any letter case.
    manager->AddResource("Icons/A", PPtr<Object>(501));
    ResourceManager_Dependency dependency;
    dependency.m_Object = PPtr<Object>(501);
    dependency.m_Dependencies = {PPtr<Object>(502)};
    manager->AddDependency(dependency);
    SerializedFileWriter writer;
    // Tells the writer how to store references to in-memory id 501: file id 0, the file itself,
    // and path id 2. No objects with ids 501 and 502 exist here; the references merely carry the
    // numbers.
    writer.MapReference(501, 0, 2);
    writer.MapReference(502, 0, 3);
    writer.AddObject(1, *manager);
    TextureForm texture;
    writer.AddObject(2, texture);
    writer.AddObject(3, texture);
    ASSERT_TRUE(writer.WriteToFile(m_Folder + "/mainData"));
    // The written copy is deleted, so what is checked below was read from the file.
    Object::Delete(manager);

    PersistentObjectManager& persistent = *GetPersistentObjectManager();
    // Reading turns the stored path ids into new instance ids of the manager, so the references
    // must equal these ids and no longer 501 and 502.
    const int managerID = persistent.GetInstanceIDFromPathAndLocalID("mainData", 1);
    const int iconID = persistent.GetInstanceIDFromPathAndLocalID("mainData", 2);
    const int dependencyID = persistent.GetInstanceIDFromPathAndLocalID("mainData", 3);
    Object* loaded = PPtr<Object>(managerID).Resolve();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetClassID(), ResourceManager::kClassID);
    ResourceManager& read = *static_cast<ResourceManager*>(loaded);
    ResourceManager::range range = read.GetPathRange("ICONS/a");
    // Several objects may share a path, so the look-up gives a range. Equal ends would mean that
    // nothing was found, and range.first must not be dereferenced then.
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(range.first->second.GetInstanceID(), iconID);
    ASSERT_EQ(read.GetDependentAssets().size(), 1u);
    EXPECT_EQ(read.GetDependentAssets()[0].m_Dependencies[0].GetInstanceID(), dependencyID);

    // Reading the manager gave its references ids but did not load the textures. This makes sure
    // that the object found afterwards was brought in by the preload.
    EXPECT_EQ(Object::FindByInstanceID(dependencyID), nullptr);
    // Takes the id of the icon and loads what the icon depends on: object 2 leads to object 3.
    read.PreloadDependencies(iconID);
    Object* preloaded = Object::FindByInstanceID(dependencyID);
    ASSERT_NE(preloaded, nullptr);
    EXPECT_EQ(preloaded->GetClassID(), kTexture2D);
    EXPECT_TRUE(CapturedLog::Messages().empty());
}
} // namespace
} // namespace gotest

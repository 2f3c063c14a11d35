// The data-folder writer: what the files hold (read back as serialized
// files, ids typed from the manager table and the class table), that a
// standalone write leaves no classes or objects behind, and that an
// inconsistent description writes nothing.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Checks the writer and the text reader end to end: a test fills a description, from the defaults
// or from text, writes it to a scratch folder and opens the results as serialized files to count
// classes and compare bytes. Each test gets its own folder, made before the body and removed after
// it, so a file found there was put there by that test. The two table tests run many small
// variations and go on after a mismatch, so one run shows each case that differs. Class numbers
// are typed out by hand instead of being taken from the writer, so a wrong number in the writer
// cannot agree with itself.
class DataFolderWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset TMPDIR and an empty one both fall back to "/tmp"; without the second check an
        // empty value would put the folder at the root of the file system.
        const char* tmp = getenv("TMPDIR");
        // mkdtemp requires the name to end in exactly these six X characters.
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/datafolder_XXXXXX";
        // mkdtemp replaces the X characters in place, which is why it gets the string's own
        // buffer; afterwards m_Folder holds the real folder name. A failed ASSERT in SetUp also
        // keeps the test body from running.
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
    }
    void TearDown() override
    {
        // The single quotes keep a folder name with spaces one word for the shell.
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // One opened file together with the memory it was opened from. Members are destroyed in
    // reverse order, so `file` goes before `bytes`; keep `bytes` declared first.
    struct OpenFile
    {
        std::vector<UInt8> bytes;
        std::unique_ptr<SerializedFile> file;
        // class id -> count
        std::map<int, int> classCounts;
    };
    // Reads the whole file into memory, opens it from there and tallies its objects by class. A
    // file that cannot be opened is reported under its name, but the function still returns, so
    // callers that need the file to exist check the write first.
    OpenFile Open(const std::string& name)
    {
        OpenFile result;
        std::ifstream in(m_Folder + "/" + name, std::ios::binary);
        result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        result.file.reset(new SerializedFile());
        // An ASSERT macro returns without a value, so it cannot be used in a function that returns
        // one; EXPECT records the problem and carries on.
        EXPECT_TRUE(result.file->OpenFromContiguousMemory(result.bytes.data(), result.bytes.size(), 0, 0)) << name;
        for (const SerializedObjectInfo& info : result.file->GetObjects())
            ++result.classCounts[result.file->StoredClassID(info.pathID)];
        // The unique_ptr makes OpenFile movable but not copyable. Moving a vector hands over its
        // buffer, so the address given to OpenFromContiguousMemory stays valid in the caller's
        // object.
        return result;
    }
    // Tells only that the name is there: stat also succeeds for a folder, and the contents are not
    // looked at.
    bool Exists(const std::string& name) const
    {
        struct stat info;
        return stat((m_Folder + "/" + name).c_str(), &info) == 0;
    }

    // Set by SetUp to the scratch folder's path, without a closing slash; users add "/"
    // themselves.
    std::string m_Folder;
};

TEST_F(DataFolderWriterTest, DefaultFolderHoldsManagersScenesAndPreloadLists)
{
    // The rest of the test reads what this call wrote, so a failed write ends the test here.
    ASSERT_TRUE(WriteDataFolder(m_Folder, DefaultDataFolderDescription()));
    // A standalone write leaves the process without classes, and without the
    // message tables it built for them (a later engine start would free them,
    // which a memory baseline taken now would count as the engine's).
    EXPECT_EQ(Object::ClassIDToClassInfo(1), nullptr);
    EXPECT_FALSE(HasMessageHandler());

    for (const char* name :
         {"mainData", "level0", "level1", "sharedassets0.assets", "sharedassets1.assets", "sharedassets2.assets",
          "Resources/kavio default resources", "Resources/kavio_builtin_extra"})
        EXPECT_TRUE(Exists(name)) << name;

    OpenFile main = Open("mainData");
    // The 17 global managers of slots 0-16, one each: PlayerSettings 129,
    // InputManager 13, TagManager 78, AudioManager 11, ScriptMapper 94,
    // MonoManager 116, GraphicsSettings 30, TimeManager 5, DelayedCallManager
    // 98, PhysicsManager 55, BuildSettings 141, QualitySettings 47,
    // ResourceManager 147, NetworkManager 149, MasterServerInterface 155,
    // NavMeshLayers 126, Physics2DSettings 19; then the level managers of
    // slots 17-21: SceneSettings 29, RenderSettings 104, HaloManager 127,
    // LightmapSettings 157, NavMeshSettings 196.
    for (int classID :
         {129, 13, 78, 11, 94, 116, 30, 5, 98, 55, 141, 47, 147, 149, 155, 126, 19, 29, 104, 127, 157, 196})
        EXPECT_EQ(main.classCounts[classID], 1) << classID;
    // Six game objects, each with its Transform.
    EXPECT_EQ(main.classCounts[1], 6);
    EXPECT_EQ(main.classCounts[4], 6);
    // Class 23 is MeshRenderer: two of the six game objects are drawn.
    EXPECT_EQ(main.classCounts[23], 2);
    // The count is asserted before the entry is read, so that index 0 exists when the next line
    // uses it.
    ASSERT_EQ(main.file->GetExternalReferenceCount(), 1u);
    EXPECT_EQ(main.file->GetExternalReference(0).pathName, "sharedassets0.assets");

    // Level 1's file is "level0", as BuildSettings names it.
    OpenFile level = Open("level0");
    // The map has a key only for classes that were seen, so count() gives 0 for an absent one.
    // Indexing would give 0 too, but would add the key.
    EXPECT_EQ(level.classCounts.count(78), 0u); // no global managers in a level
    // LightmapSettings stands here for the level managers, which a level file has even though the
    // global ones stay in "mainData".
    EXPECT_EQ(level.classCounts[157], 1);
    EXPECT_EQ(level.classCounts[1], 3);

    OpenFile shared = Open("sharedassets0.assets");
    // StoredClassID takes an object's id within this file. The assets follow the preload list, so
    // the first of them, the material checked below, has id 2.
    EXPECT_EQ(shared.file->StoredClassID(1), 150); // PreloadData at local id 1
    // A material stores its name ("m_Name", int32 length 14, the bytes, two
    // bytes of alignment to 4), then a null shader reference (file id and
    // path id), no keywords, the custom queue -1 and three empty property
    // maps.
    const SerializedObjectInfo* material = nullptr;
    for (const SerializedObjectInfo& info : shared.file->GetObjects())
        if (info.pathID == 2)
            material = &info;
    // Without an object of id 2 the pointer would still be null and the next lines would read
    // through it.
    ASSERT_NE(material, nullptr);
    // 48 bytes in all: 4 for the length, 14 for the name and 2 to reach offset 20, then 8 for the
    // shader reference, 4 for the keywords, 4 for the queue and 12 for three map counts.
    ASSERT_EQ(material->byteSize, 4u + 14u + 2u + 8u + 4u + 4u + 12u);
    // byteStart counts from the beginning of the file, so it can be added directly to the loaded
    // bytes.
    const UInt8* data = shared.bytes.data() + material->byteStart;
    // The length is stored with its low byte first.
    EXPECT_EQ(std::vector<UInt8>(data, data + 4), (std::vector<UInt8>{14, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 4, 14), "PlayerMaterial");
    // From offset 20: bytes 20 to 27 are the null shader, 28 to 31 the empty keywords, 32 to 35
    // the queue (-1 is four 0xFF bytes) and 36 to 47 the three empty maps.
    EXPECT_EQ(std::vector<UInt8>(data + 20, data + 48),
              (std::vector<UInt8>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, //
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(shared.classCounts[21], 2); // two materials
    EXPECT_EQ(shared.classCounts[28], 1); // the texture nothing refers to
}

TEST_F(DataFolderWriterTest, GeneratedSceneHasThreeComponentsPerGameObject)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    // Leaves out the two files under "Resources"; the last check of this test relies on it.
    description.builtinResources = false;
    // The defaults hold three scenes, so this one has build index 3. Level files count from the
    // second scene and shared-assets files from the first, which gives "level2" beside
    // "sharedassets3.assets".
    description.scenes.push_back(GeneratedScene("level2", "sharedassets3.assets", 250));
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    OpenFile level = Open("level2");
    EXPECT_EQ(level.classCounts[1], 250);
    EXPECT_EQ(level.classCounts[4], 250);
    EXPECT_EQ(level.classCounts[33], 250);
    EXPECT_EQ(level.classCounts[23], 250);
    // 250 game objects with a Transform and components 33 and 23 make 250 x 4 = 1000 objects, and
    // the five level managers come on top. The exact total also shows that nothing else was
    // stored.
    EXPECT_EQ(level.file->GetObjects().size(), 1000u + 5u);
    EXPECT_FALSE(Exists("Resources/kavio default resources"));
}

// A case makes its change to a fresh copy of the default description, which the first test shows
// to be writable, so the refusal comes from that change. To add a rule, add a name and a function
// that breaks just that rule.
TEST_F(DataFolderWriterTest, InconsistentDescriptionsWriteNothing)
{
    struct Case
    {
        const char* what;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*spoil)(DataFolderDescription&);
    } cases[] = {
        {"no scenes", [](DataFolderDescription& d) { d.scenes.clear(); }},
        {"parent after child", [](DataFolderDescription& d) { d.scenes[1].gameObjects[0].parent = 2; }},
        {"parent is itself", [](DataFolderDescription& d) { d.scenes[1].gameObjects[1].parent = 1; }},
        {"component of a non-component class",
         [](DataFolderDescription& d) { d.scenes[1].gameObjects[0].components = {21}; }},
        {"abstract component class", [](DataFolderDescription& d) { d.scenes[1].gameObjects[0].components = {25}; }},
        {"material outside the assets", [](DataFolderDescription& d) { d.scenes[1].gameObjects[1].materials = {2}; }},
        {"global manager as level manager", [](DataFolderDescription& d) { d.scenes[1].levelManagers = {78}; }},
        {"asset of a component class", [](DataFolderDescription& d) { d.scenes[1].sharedAssets[0].classID = 4; }},
        {"assets without a file", [](DataFolderDescription& d) { d.scenes[1].sharedAssetsPath.clear(); }},
        {"build level in another file", [](DataFolderDescription& d) { d.scenes[1].scenePath = "level1"; }},
        {"script that is no MonoScript", [](DataFolderDescription& d) { d.scenes[1].gameObjects[0].scripts = {"Nope"}; }},
        {"scripts without global managers",
         [](DataFolderDescription& d)
         {
             d.globalManagers = false;
             // The script is described here, so the behaviour naming it is not refused merely for
             // an unknown script, as "Nope" is in the case above.
             d.scripts = {{"Mover", "", "Game.dll", 0}};
             d.scenes[1].gameObjects[0].scripts = {"Mover"};
         }},
        {"script the folder lacks", [](DataFolderDescription& d) { d.scenes[0].gameObjects[0].scripts = {"Mover"}; }},
    };
    for (const Case& c : cases)
    {
        DataFolderDescription description = DefaultDataFolderDescription();
        c.spoil(description);
        // EXPECT rather than ASSERT lets the remaining cases run, and `what` tells which one
        // differed.
        EXPECT_FALSE(WriteDataFolder(m_Folder, description)) << c.what;
        EXPECT_FALSE(Exists("level0")) << c.what;
        // A refused write has to clear the class table just as a successful one does; otherwise
        // the next case would start with classes left over.
        EXPECT_EQ(Object::ClassIDToClassInfo(1), nullptr) << c.what;
    }
}

// A game described as text: its settings, scripts and scenes reach the
// description, and the behaviours of a level name their MonoScripts in
// "mainData" through an external reference to it.
TEST_F(DataFolderWriterTest, AGameDescriptionWritesScriptedScenes)
{
    {
        // The inner block destroys the stream, which flushes and closes the file before the reader
        // opens it. The text has no line end, so the asset's text must equal "Read me" exactly.
        std::ofstream text(m_Folder + "/Readme.txt");
        text << "Read me";
    }
    const std::string game = R"(# a game
company "Some Company"
product Tiny
screen 200 100
vsync 0
resolutiondialog 2
assembly Game.dll
script Demo.Mover Game.dll order 3
script Spinner Game.dll
resource texts/readme Readme
scene mainData Assets/Main.scene shared sharedassets0.assets
asset TextAsset Readme file Readme.txt
asset Material Paint nopreload
object "The Player" position 1 2 3
  behaviour Demo.Mover
object Model parent "The Player" inactive
  component MeshRenderer
  material Paint
scene level0 shared sharedassets1.assets
object Top
  behaviour Spinner
    field speed number -1.5
    field label text "two words"
    field target object Later
    field rim object Later Transform
    field loop object Top Spinner
  behaviour Mover
object Later
)";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadGameDescription(game, m_Folder, description, error)) << error;
    EXPECT_EQ(description.companyName, "Some Company");
    EXPECT_EQ(description.productName, "Tiny");
    EXPECT_EQ(description.defaultScreenWidth, 200);
    EXPECT_EQ(description.defaultScreenHeight, 100);
    EXPECT_EQ(description.vSyncCount, 0);
    EXPECT_EQ(description.displayResolutionDialog, 2);
    // The text names only Game.dll; the engine's assembly and the empty second entry are there
    // without a statement, so the game's assemblies begin at index 2.
    EXPECT_EQ(description.scriptAssemblyNames, (std::vector<std::string>{"KavioEngine.dll", "", "Game.dll"}));
    ASSERT_EQ(description.scripts.size(), 2u);
    EXPECT_EQ(description.scripts[0].nameSpace, "Demo");
    EXPECT_EQ(description.scripts[0].className, "Mover");
    EXPECT_EQ(description.scripts[0].executionOrder, 3);
    ASSERT_EQ(description.scenes.size(), 2u);
    const SceneDescription& first = description.scenes[0];
    EXPECT_EQ(first.buildScenePath, "Assets/Main.scene");
    ASSERT_EQ(first.sharedAssets.size(), 2u);
    EXPECT_EQ(first.sharedAssets[0].classID, 49);
    EXPECT_EQ(first.sharedAssets[0].text, "Read me");
    // "nopreload" on Paint clears the flag.
    EXPECT_FALSE(first.sharedAssets[1].preload);
    ASSERT_EQ(first.gameObjects.size(), 2u);
    EXPECT_EQ(first.gameObjects[0].name, "The Player");
    EXPECT_EQ(first.gameObjects[0].localPosition[2], 3.0f);
    // A parent is an index into the same scene's gameObjects: 0 is "The Player".
    EXPECT_EQ(first.gameObjects[1].parent, 0);
    EXPECT_FALSE(first.gameObjects[1].active);
    // The Transform that each game object has is not listed among its components, so only
    // MeshRenderer, 23, appears.
    EXPECT_EQ(first.gameObjects[1].components, (std::vector<int>{23}));
    // Materials are indices into the scene's sharedAssets: Readme is 0 and Paint is 1.
    EXPECT_EQ(first.gameObjects[1].materials, (std::vector<int>{1}));
    ASSERT_EQ(description.resources.size(), 1u);
    // The name "Readme" was turned into index 0 although the "resource" line comes before the
    // scene, so it is looked up after the assets are read.
    EXPECT_EQ(description.resources[0].asset, 0);
    // Script names stay as the text gives them. Plain "Mover" is accepted for Demo.Mover because
    // no other script has that class name; with two candidates the reader asks for the namespace.
    EXPECT_EQ(description.scenes[1].gameObjects[0].scripts, (std::vector<std::string>{"Spinner", "Mover"}));
    // scriptFields runs parallel to scripts: entry 0 holds the five fields of Spinner and entry 1
    // those of Mover. A behaviour without fields still gets an empty entry, which keeps the
    // positions matched.
    const std::vector<std::vector<ScriptFieldDescription>>& fields = description.scenes[1].gameObjects[0].scriptFields;
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_TRUE(fields[1].empty());
    ASSERT_EQ(fields[0].size(), 5u);
    EXPECT_EQ(fields[0][0].field, "speed");
    EXPECT_EQ(fields[0][0].kind, ScriptFieldDescription::kNumber);
    // -1.5 has an exact binary form, so comparing with == is sound.
    EXPECT_EQ(fields[0][0].number, -1.5);
    EXPECT_EQ(fields[0][1].kind, ScriptFieldDescription::kText);
    EXPECT_EQ(fields[0][1].text, "two words");
    // A game object named before the line that describes it.
    EXPECT_EQ(fields[0][2].kind, ScriptFieldDescription::kGameObject);
    EXPECT_EQ(fields[0][2].target, 1);
    // The class word after the object's name is what turns the reference from a game object into a
    // component; `target` still gives the object and `text` the class.
    EXPECT_EQ(fields[0][3].kind, ScriptFieldDescription::kComponent);
    EXPECT_EQ(fields[0][3].target, 1);
    EXPECT_EQ(fields[0][3].text, "Transform");
    // Index 0 is Top, the object that holds the behaviour, so a field may refer to its own game
    // object, here by a script class.
    EXPECT_EQ(fields[0][4].target, 0);
    EXPECT_EQ(fields[0][4].text, "Spinner");

    description.builtinResources = false;
    // Field values need the scripting runtime, and the folder has none.
    EXPECT_FALSE(WriteDataFolder(m_Folder, description));
    EXPECT_FALSE(Exists("level0"));
    // With the list emptied it is shorter than `scripts`; the writer takes that as no field values
    // for either behaviour.
    description.scenes[1].gameObjects[0].scriptFields.clear();
    // The refused write left no "level0" in the folder, so what is read next comes from this call.
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    OpenFile main = Open("mainData");
    // Both scripts are stored in "mainData", though Spinner is used only in the second scene.
    EXPECT_EQ(main.classCounts[115], 2); // MonoScript
    EXPECT_EQ(main.classCounts[114], 1); // MonoBehaviour
    OpenFile level = Open("level0");
    EXPECT_EQ(level.classCounts[114], 2);
    // The shared-assets file is referenced even though this scene lists no assets, and it comes
    // first. "mainData" follows because the behaviours' MonoScripts are there.
    ASSERT_EQ(level.file->GetExternalReferenceCount(), 2u);
    EXPECT_EQ(level.file->GetExternalReference(0).pathName, "sharedassets1.assets");
    EXPECT_EQ(level.file->GetExternalReference(1).pathName, "mainData");
}

// A child's position is local to its parent: each Transform stores, after
// its game object's reference (file id and path id, 4 bytes each) and its
// rotation (four floats), the position it was given. Regression: the child
// was placed first and parented after, and parenting keeps the world
// placement, so a child of a moved parent stored its position minus the
// parent's and the game showed it where the description put it in the world.
TEST_F(DataFolderWriterTest, AChildsPositionIsLocalToItsParent)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    // The defaults come with scenes of their own; without this the text's "mainData" would not be
    // scene 0, the one scene that may have that name.
    description.scenes.clear();
    // Resources refer to assets of the first scene by index, so the default ones cannot outlive
    // the default scenes.
    description.resources.clear();
    std::string error;
    ASSERT_TRUE(ReadGameDescription("scene mainData\nobject Arm position 1 2 3\nobject Hand parent Arm position 0 1 0\n",
                                    m_Folder, description, error))
        << error;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    OpenFile main = Open("mainData");
    std::vector<std::vector<float>> positions;
    for (const SerializedObjectInfo& info : main.file->GetObjects())
    {
        if (main.file->StoredClassID(info.pathID) != 4)
            continue;
        float position[3];
        // Skips 8 bytes of game object reference and 16 of rotation, so the position is at offset
        // 24. memcpy is used because the bytes need not be aligned for a float.
        std::memcpy(position, main.bytes.data() + info.byteStart + 8 + 16, sizeof(position));
        positions.push_back({position[0], position[1], position[2]});
    }
    // The order in which Transforms are stored is not under test. Vectors compare element by
    // element, so the hand's {0, 1, 0} sorts ahead of the arm's {1, 2, 3}.
    std::sort(positions.begin(), positions.end());
    // Had the hand's position been taken as a place in the world, it would read (-1, -1, -3) here.
    // Comparing whole lists also requires exactly two Transforms.
    EXPECT_EQ(positions, (std::vector<std::vector<float>>{{0, 1, 0}, {1, 2, 3}}));
}

TEST_F(DataFolderWriterTest, AGameDescriptionNamesTheLineItCannotUse)
{
    const struct
    {
        const char* text;
        // A std::string, not a plain pointer, because some messages are put together with the
        // scratch folder's path.
        std::string error;
    } cases[] = {
        {"scene mainData\nobject A\nobject B parent C\n", "line 3: the parent 'C' is no earlier game object of the scene"},
        {"scene level0\n", "line 1: scene 0 of the build is stored as 'mainData'"},
        {"object A\n", "line 1: a game object belongs to a scene"},
        {"scene mainData\ncomponent Camera\n", "line 2: 'component' belongs to a game object"},
        {"scene mainData\nobject A\n  component Nothing\n", "line 3: no class is named 'Nothing'"},
        {"scene mainData\nasset Material M\n", "line 2: the scene has no shared-assets file ('shared FILE')"},
        {"screen 0 10\nscene mainData\n", "line 1: the window size is two whole numbers from 1 to 16384"},
        {"product \"Open\n", "line 1: a quote is not closed"},
        {"vsync 5\nscene mainData\n", "line 1: the vertical syncs per frame are a whole number from 0 to 4"},
        {"fly away\n", "line 1: unknown statement 'fly' or wrong number of words"},
        {"company X\n", "line 1: the game has no scene: the first level is 'scene mainData'"},
        {"resource a B\nscene mainData\n", "line 1: the resource 'a' names 'B', no asset of the first scene"},
        {"scene mainData\nobject A\n  field n number 1\n", "line 3: a field belongs to a behaviour"},
        {"scene mainData\nobject A\n  behaviour S\n  field n number x\n",
         "line 4: a field's value is a number for 'number'"},
        {"scene mainData\nobject A\n  behaviour S\n  field n colour red\n",
         "line 4: a field is 'field NAME number X', 'text WORDS', 'object OBJECT [CLASS]' or 'asset ASSET'"},
        {"scene mainData\nobject A\n  behaviour S\n  field n asset M\n",
         "line 4: the field's asset 'M' is no asset of the scene"},
        // Found when the scene ends, told at the field's line.
        {"scene mainData\nobject A\n  behaviour S\n  field n object B\nscene level0\n",
         "line 4: the field 'n' of 'A' names 'B', no game object of its scene"},
        {"scene mainData\nobject A\n  behaviour S\n  field n object B\n",
         "line 4: the field 'n' of 'A' names 'B', no game object of its scene"},
        // Names given twice where a statement refers to them by name.
        {"assembly G.dll\nscript S G.dll\nscript S G.dll\nscene mainData\n",
         "line 3: the script 'S' is already described on line 2"},
        {"assembly G.dll\nassembly G.dll\n", "line 2: the assembly 'G.dll' is already named on line 1"},
        {"scene mainData shared sharedassets0.assets\nasset Material M\nasset TextAsset M\n",
         "line 3: the scene already has an asset named 'M', on line 2"},
        {"resource a M\nresource a M\n", "line 2: the resource 'a' is already given on line 1"},
        {"scene mainData\nobject A\n  behaviour S\n    field n number 1\n    field n number 2\n",
         "line 5: the field 'n' is already given on line 4"},
        {"scene mainData\nobject A\nobject A\nobject B parent A\n",
         "line 4: the parent 'A' is the name of the game objects on lines 2 and 3; a name that a statement refers "
         "to is unique in its scene"},
        {"scene mainData\nobject A\n  behaviour S\n    field n object B\nobject B\nobject B\n",
         "line 4: the field 'n' names 'B', which is the name of the game objects on lines 5 and 6; a name that a "
         "statement refers to is unique in its scene"},
        {"scene mainData Assets/A.scene\nscene level0 Assets/A.scene\n",
         "line 2: the build path 'Assets/A.scene' is already scene 0's, on line 1"},
        // Scripts and their assemblies, checked once every statement is read.
        {"scene mainData\nobject A\n  behaviour S\n",
         "line 3: the behaviour's script 'S' is described by no 'script' statement"},
        {"assembly G.dll\nscript S H.dll\nscene mainData\n",
         "line 2: the script's assembly 'H.dll' is named by no 'assembly' statement"},
        {"assembly G.dll\nscript One.S G.dll\nscript Two.S G.dll\nscene mainData\nobject A\n  behaviour S\n",
         "line 6: the behaviour's script 'S' could be the one on line 2 or on line 3; give its namespace"},
        {"assembly KavioEngine.dll\n",
         "line 1: the engine's assembly 'KavioEngine.dll' is always loaded; name only the game's"},
        {"assembly ../G.dll\n", "line 1: an assembly is a file name of the \"Managed\" folder, without folders"},
        {"script S lib/G.dll\n",
         "line 1: a script's assembly is a file name of the \"Managed\" folder, without folders"},
        // Classes of the wrong kind, and files a level cannot have.
        {"scene mainData\nobject A\n  component Material\n",
         "line 3: 'Material' is no component class (a component that is not abstract)"},
        {"scene mainData\nobject A\n  component Renderer\n",
         "line 3: 'Renderer' is no component class (a component that is not abstract)"},
        {"scene mainData\nobject A\n  component Transform\n", "line 3: every game object has its Transform already"},
        {"scene mainData\nobject A\n  component MonoBehaviour\n",
         "line 3: a script component is a 'behaviour' naming its script"},
        {"scene mainData shared sharedassets0.assets\nasset Light L\n",
         "line 2: 'Light' is no asset class (a named object that is not abstract)"},
        {"scene mainData shared sharedassets1.assets\n",
         "line 1: the shared-assets file of scene 0 is 'sharedassets0.assets'"},
        {"scene mainData shared sharedassets0.assets\nasset TextAsset T file Missing.txt\n",
         "line 2: the asset's file '" + m_Folder + "/Missing.txt' cannot be read"},
        {"scene mainData shared sharedassets0.assets\nasset Shader S file Shaders/Missing.shader\n",
         "line 2: the asset's file '" + m_Folder + "/Shaders/Missing.shader' cannot be read"},
        // The start-up dialog, and the mesh a MeshFilter draws.
        {"resolutiondialog 3\nscene mainData\n",
         "line 1: the resolution dialog is 0 (never shown), 1 (shown) or 2 (shown while Shift, Control or Alt is "
         "held)"},
        {"scene mainData shared sharedassets0.assets\nasset Material M\nobject A\n  component MeshFilter\n  mesh M\n",
         "line 5: the mesh 'M' is no Mesh asset of the scene"},
        {"scene mainData\nobject A\n  component MeshFilter\n  mesh M\n",
         "line 4: the mesh 'M' is no Mesh asset of the scene"},
        {"scene mainData\nmesh M\n", "line 2: 'mesh' belongs to a game object"},
        {"scene mainData shared sharedassets0.assets\nasset Mesh M cube\nobject A\n  component MeshFilter\n  mesh M\n"
         "  mesh M\n",
         "line 6: a game object's MeshFilter draws one mesh"},
        // Found when the scene ends, told at the mesh's line.
        {"scene mainData shared sharedassets0.assets\nasset Mesh M cube\nobject A\n  mesh M\n  component MeshRenderer\n"
         "scene level0\n",
         "line 4: 'mesh' needs a MeshFilter on the game object ('component MeshFilter')"},
        {"scene mainData shared sharedassets0.assets\nasset Mesh M cube\nobject A\n  mesh M\n",
         "line 4: 'mesh' needs a MeshFilter on the game object ('component MeshFilter')"},
    };
    for (const auto& c : cases)
    {
        // A new description for each case, so that no scene, asset or script of the previous text
        // is carried over.
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, m_Folder, description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A description file's problems name the file and the line, and the file is
// remembered for the writer's own messages; with the scripting runtime's
// files given first, an assembly must be one of them.
TEST_F(DataFolderWriterTest, ADescriptionFileNamesItselfAndTheLine)
{
    const std::string path = m_Folder + "/Game.txt";
    // The unnamed stream is destroyed at the end of the statement, so the file is complete before
    // it is read.
    std::ofstream(path) << "assembly Game.dll\nscript S Game.dll\nscene mainData\nobject A\n  behaviour S\n"
                           "  behaviour T\n";
    DataFolderDescription description;
    std::string error;
    EXPECT_FALSE(ReadGameDescriptionFile(path, description, error));
    EXPECT_EQ(error, path + ":6: the behaviour's script 'T' is described by no 'script' statement");

    // Opening for output empties the existing file, so the line with T is gone.
    std::ofstream(path) << "assembly Game.dll\nscript S Game.dll\nscene mainData\nobject A\n  behaviour S\n";
    // Drops whatever the refused read had already put into the description.
    description = DataFolderDescription();
    ASSERT_TRUE(ReadGameDescriptionFile(path, description, error)) << error;
    EXPECT_EQ(description.descriptionFile, path);
    ASSERT_EQ(description.scripts.size(), 1u);
    // The script keeps the line it was described on, so that a problem found later, while writing,
    // can still point to it.
    EXPECT_EQ(description.scripts[0].line, 2);

    description = DataFolderDescription();
    // The runtime's files must be set before the text is read, since the "assembly" statements are
    // compared with them during reading.
    description.scriptingRuntime.runtimeLibrary = "/some/libmono.so";
    description.scriptingRuntime.managedAssemblies = {"/some/KavioEngine.dll", "/some/Other.dll"};
    EXPECT_FALSE(ReadGameDescriptionFile(path, description, error));
    // Only the file names count: the message lists the assemblies without "/some/", and "Game.dll"
    // matches neither of them.
    EXPECT_EQ(error, path + ":1: the assembly 'Game.dll' is not among the managed assemblies given "
                            "(KavioEngine.dll, Other.dll)");

    // When the file cannot be read there is no line to name, so the message gives the path alone.
    // The text of the previous problem is replaced, not added to.
    EXPECT_FALSE(ReadGameDescriptionFile(m_Folder + "/Missing.txt", description, error));
    EXPECT_EQ(error, "cannot read the game description '" + m_Folder + "/Missing.txt'");
}
} // namespace

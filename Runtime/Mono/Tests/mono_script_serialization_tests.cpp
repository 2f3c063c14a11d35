// Script fields through every transfer kind, over a runtime started once for
// this process from a data folder whose "Managed" holds the engine assembly
// and a game assembly of script classes (Tests/SerializationScripts), and
// whose global managers (written by the project's data-folder writer) name
// that assembly, so that its classes count as script classes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Tests/ScriptFieldsTestHelpers.h"
#include "Runtime/Mono/Tests/ScriptFieldsTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
// Both are set once by the environment below and read by the fixture before each test. The initial
// text "not run" is itself an error, so a test fails rather than runs if the environment was never
// set up. An empty s_LoadError is the only value that lets tests proceed.
bool s_Loaded = false;
std::string s_LoadError = "not run";

// Build level 1 ("level0"): game objects that each hold a LevelScript.
constexpr int kLevelScriptedObjects = 400;
// Describes the level that the data folder gets besides its first scene. The loading test at the
// end compares the number of live LevelScript behaviours with kLevelScriptedObjects, so each game
// object must carry exactly one such script.
SceneDescription LevelOfScriptedObjects()
{
    SceneDescription level;
    level.scenePath = "level0";
    for (int i = 0; i < kLevelScriptedObjects; ++i)
    {
        GameObjectDescription gameObject;
        gameObject.name = "Scripted" + std::to_string(i);
        // The namespace-qualified name has to agree with the class and namespace listed for the
        // data folder in SetUp below; both spell the same class, "LevelScript" in "Game".
        gameObject.scripts = {"Game.LevelScript"};
        level.gameObjects.push_back(gameObject);
    }
    return level;
}

// Starts the runtime once before the first test and stops it after the last, since all tests of
// the process share it. Nothing is asserted here: the outcome goes into the two variables above,
// and the fixture turns it into a failure of each test.
class SerializationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_LoadError = StartScriptingRuntimeWithGameAssemblies("ScriptFields_Data", {"SerializationScripts.dll"},
                                                              {{"LevelScript", "Game", "SerializationScripts.dll", 0}},
                                                              {LevelOfScriptedObjects()});
        // The start helper reports problems as text. These two texts count as "nothing was
        // started"; any other text, such as a problem met after the start, leaves s_Loaded true so
        // that TearDown still stops the runtime. The comparison is by exact wording, so these
        // strings must change together with the helper's.
        s_Loaded = s_LoadError != "the scripting runtime did not start" && s_LoadError != "the data folder was not written";
    }

    void TearDown() override
    {
        if (s_Loaded)
            StopScriptingRuntimeWithGameAssemblies();
    }
};

// Registration happens during static initialization, which puts it ahead of RUN_ALL_TESTS as
// GoogleTest requires. GoogleTest takes ownership of the environment and deletes it, so the
// pointer must not be deleted here; the variable exists only to have an initializer that runs.
const auto* const s_Environment = ::testing::AddGlobalTestEnvironment(new SerializationEnvironment);

using namespace ScriptFieldsTesting;

// Builds a native game object by hand, without a scene: each object is produced, reset to its
// defaults and only then used. The Transform is added because callers ask for it through
// QueryTransform and wrap it. The caller ends the object's life with Object::DestroyByInstanceID.
Kavio::GameObject* MakeGameObject(const char* name)
{
    Kavio::GameObject* go = static_cast<Kavio::GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name);
    Kavio::Component* transform = static_cast<Kavio::Component*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    transform->Reset();
    go->AddComponentInternal(transform);
    return go;
}

// Guards each test with the result of the environment. A fatal failure in SetUp makes GoogleTest
// skip the test body, so no test touches Mono when the runtime is not up. The second check also
// stops tests after a partial start and prints the reported text.
class ScriptFieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_Loaded);
        ASSERT_EQ(s_LoadError, "");
    }
};
} // namespace

// Follows one small class through all three products of its fields: the command list, the type
// tree and the bytes. The three must agree in field order, because the tree is what describes the
// bytes to a later reader.
TEST_F(ScriptFieldsTest, TheEnemyClassGetsItsCommandsTypeTreeAndStoredBytes)
{
    MonoClass* enemy = GameClass("Enemy");
    ASSERT_NE(enemy, nullptr);
    // A number in parentheses is the count of nested commands that follow: loot(2) is followed by
    // label and count, which belong to the array's Item elements, not to Enemy.
    EXPECT_EQ(CommandNames(enemy, kTransferKindStreamedWrite), "health speed target loot(2) label count");
    // Remapping needs just the fields that can hold an object reference. Item has a string and an
    // int, so the whole loot array drops out and target alone is left.
    EXPECT_EQ(CommandNames(enemy, kTransferKindRemap, 1), "target");

    TypeTree tree;
    BuildTree(enemy, nullptr, tree);
    EXPECT_EQ(Dump(tree),
              "health int\n"
              "speed float\n"
              "target PPtr<$Transform>\n"
              "  m_FileID int\n"
              "  m_PathID int\n"
              "loot Item\n"
              "  Array Array\n"
              "    size int\n"
              "    data Generic Mono\n"
              "      label string\n"
              "        Array Array\n"
              "          size int\n"
              "          data char\n"
              "      count int\n");

    MonoObject* instance = New(enemy);
    Set<int>(instance, "health", 7);
    Set<float>(instance, "speed", 1.5f);
    // This field has no command and no tree node, so the value 99 must not turn up in the bytes
    // expected below.
    Set<int>(instance, "cache", 99);
    MonoObject* item = New(GameClass("Item"));
    SetString(item, "label", "abc");
    Set<int>(item, "count", 3);
    SetRef(instance, "loot", RefArray(GameClass("Item"), {item}));
    // Read in groups of four: health 7; speed 1.5, which is 0x3fc00000 with its low byte first;
    // eight zeros for the null target (file ID and path ID); the loot count 1; the label length 3;
    // "abc" with one zero of padding; count 3. That makes 32 bytes.
    EXPECT_EQ(Write(instance), Bytes({7, 0, 0, 0, 0, 0, 0xc0, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 'a',
                                      'b', 'c', 0, 3, 0, 0, 0}));
}

TEST_F(ScriptFieldsTest, TheEnemyInTheOtherByteOrderFromHandTypedBytes)
{
    MonoClass* enemy = GameClass("Enemy");
    // Here each number has its high byte first, while the characters of the label keep their
    // order, as single bytes have nothing to swap. The second loot element is an empty label,
    // stored as just its length 0, followed by count 9.
    const std::vector<UInt8> bigEndian = Bytes({0, 0, 0, 7, 0x3f, 0xc0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
                                                3, 'a', 'b', 'c', 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 9});
    MonoObject* instance = New(enemy);
    ASSERT_TRUE(Read<true>(instance, bigEndian));
    EXPECT_EQ(Get<int>(instance, "health"), 7);
    EXPECT_EQ(Get<float>(instance, "speed"), 1.5f);
    MonoArray* loot = reinterpret_cast<MonoArray*>(GetRef(instance, "loot"));
    ASSERT_EQ(Scripting::GetArrayLength(loot), 2);
    EXPECT_EQ(GetString(Scripting::GetArrayElementRef(loot, 0), "label"), "abc");
    EXPECT_EQ(Get<int>(Scripting::GetArrayElementRef(loot, 0), "count"), 3);
    EXPECT_EQ(GetString(Scripting::GetArrayElementRef(loot, 1), "label"), "");
    EXPECT_EQ(Get<int>(Scripting::GetArrayElementRef(loot, 1), "count"), 9);
    // Writing the object back must give the typed bytes again, so reader and writer are checked
    // against the same outside data and not merely against each other.
    EXPECT_EQ(WriteBigEndian(instance), bigEndian);
}

// Pins names, type names, sizes, versions and flags of the generated nodes. The tolerant reader
// matches stored data by such trees, so a changed name or type here changes how existing data is
// matched.
TEST_F(ScriptFieldsTest, TheTypeTreeOfEveryFieldKind)
{
    TypeTree tree;
    BuildTree(GameClass("AllFields"), nullptr, tree);
    // Every script field carries 0x800 (and hands it to its children); bools
    // also 0x100; bytes align after.
    EXPECT_EQ(DumpField(tree, "flag"), "flag UInt8 size 1 version 1 flags 0x4900\n");
    EXPECT_EQ(DumpField(tree, "small"), "small UInt8 size 1 version 1 flags 0x4800\n");
    // An enum is described by its underlying integer: a byte enum looks just like the byte field
    // above and aligns in the same way, an int enum like an int.
    EXPECT_EQ(DumpField(tree, "smallKind"), "smallKind UInt8 size 1 version 1 flags 0x4800\n");
    EXPECT_EQ(DumpField(tree, "wideKind"), "wideKind int size 4 version 1 flags 0x800\n");
    EXPECT_EQ(DumpField(tree, "precise"), "precise double size 8 version 1 flags 0x800\n");
    EXPECT_EQ(DumpField(tree, "color32"),
              "color32 ColorRGBA size 4 version 2 flags 0x800\n"
              "  rgba unsigned int size 4 version 1 flags 0x801\n");
    EXPECT_EQ(DumpField(tree, "mask"),
              "mask BitField size 4 version 2 flags 0x800\n"
              "  m_Bits unsigned int size 4 version 1 flags 0x400801\n");
    EXPECT_EQ(DumpField(tree, "rect"),
              "rect Rectf size 16 version 2 flags 0x800\n"
              "  x float size 4 version 1 flags 0x800\n"
              "  y float size 4 version 1 flags 0x800\n"
              "  width float size 4 version 1 flags 0x800\n"
              "  height float size 4 version 1 flags 0x800\n");
    // In an array of bools the 0x4000 sits on the Array node and not on its data node, so padding
    // comes once after the last element instead of after each. Five bools therefore take 4 bytes
    // of count, 5 of data and 3 of padding.
    EXPECT_EQ(DumpField(tree, "flags"),
              "flags vector size -1 version 1 flags 0x8900\n"
              "  Array Array size -1 version 1 flags 0x4900\n"
              "    size int size 4 version 1 flags 0x900\n"
              "    data UInt8 size 1 version 1 flags 0x900\n");
    std::string out;
    Dump(*Child(tree, "matrix"), 0, out);
    EXPECT_EQ(out, "matrix Matrix4x4f\n  e00 float\n  e01 float\n  e02 float\n  e03 float\n  e10 float\n  e11 float\n"
                   "  e12 float\n  e13 float\n  e20 float\n  e21 float\n  e22 float\n  e23 float\n  e30 float\n"
                   "  e31 float\n  e32 float\n  e33 float\n");
    out.clear();
    // Two naming rules show in these trees. Arrays and lists of numbers, strings and references
    // are of type "vector" with the element's own type below; those of a serialized class carry
    // the class name, and their element is "Generic Mono".
    for (const char* name : {"bounds", "pair", "item", "other", "numbers", "ratios", "texts", "objects", "pairs"})
        Dump(*Child(tree, name), 0, out);
    EXPECT_EQ(out,
              "bounds AABB\n  m_Center Vector3f\n    x float\n    y float\n    z float\n"
              "  m_Extent Vector3f\n    x float\n    y float\n    z float\n"
              "pair Pair\n  a int\n  b float\n  obj PPtr<$GameObject>\n    m_FileID int\n    m_PathID int\n"
              "item Item\n  label string\n    Array Array\n      size int\n      data char\n  count int\n"
              "other PPtr<$GameObject>\n  m_FileID int\n  m_PathID int\n"
              "numbers vector\n  Array Array\n    size int\n    data int\n"
              "ratios vector\n  Array Array\n    size int\n    data float\n"
              "texts vector\n  Array Array\n    size int\n    data string\n      Array Array\n        size int\n"
              "        data char\n"
              "objects vector\n  Array Array\n    size int\n    data PPtr<$GameObject>\n      m_FileID int\n"
              "      m_PathID int\n"
              "pairs Pair\n  Array Array\n    size int\n    data Generic Mono\n      a int\n      b float\n"
              "      obj PPtr<$GameObject>\n        m_FileID int\n        m_PathID int\n");
}

// Checks the choice of fields by the command names alone, with no instance made. The recorder has
// to exist before the lists are built, since refused enum fields are reported during the building.
TEST_F(ScriptFieldsTest, WhichFieldsAreSerialized)
{
    ScopedLogRecorder log;
    EXPECT_EQ(CommandNames(GameClass("Rules"), kTransferKindStreamedWrite), "open kept self missing");
    // A refused enum leaves its field out of the list and costs one message; the other fields of
    // the class are still taken.
    EXPECT_EQ(Logged(log, "Unsupported enum type 'Game.LongKind' used for field 'longKind' in class 'Rules'"), 1);
    EXPECT_EQ(Logged(log, "Unsupported enum type 'Game.ShortKind' used for field 'shortKind' in class 'Rules'"), 1);
    EXPECT_EQ(CommandNames(GameClass("PrivateRules"), kTransferKindStreamedWrite), "open hidden kept");
    EXPECT_EQ(CommandNames(GameClass("DerivedScript"), kTransferKindStreamedWrite), "a b");
    // The callbacks are commands in the same list, placed before the first and after the last
    // field. Both are present even in the list for writing, although a write runs only the first
    // one, as the callbacks test further down shows.
    EXPECT_EQ(CommandNames(GameClass("Callbacks"), kTransferKindStreamedWrite), "<before> value before after <after>");
    // Under remapping only what can hold a reference: nothing of a class
    // without references, no command for nested classes or struct arrays
    // without them.
    EXPECT_EQ(CommandNames(GameClass("NoReferences"), kTransferKindRemap, 1), "");
    EXPECT_EQ(CommandNames(GameClass("AllFields"), kTransferKindRemap, 1), "pair(1) obj other pairs(1) obj objects transforms");
}

// Chain leads to Link and Hop classes that refer to each other without end. Null class fields are
// filled with new objects as the walk goes, so without a limit the walk would never finish.
TEST_F(ScriptFieldsTest, TheDepthLimitLeavesOutDeepClassFieldsWithOneMessageAList)
{
    MonoClass* chain = GameClass("Chain");
    ScopedLogRecorder log;
    MonoObject* instance = New(chain);
    // Links (walked at depths 1, 3, 5, 7) store value, place and thing (24
    // bytes), hops (2, 4, 6) place and thing (20); the hop at depth 8 only
    // its struct: its reference and its link are left out.
    EXPECT_EQ(Write(instance).size(), size_t(4 * 24 + 3 * 20 + 12));
    const std::string message = "Serialization depth limit exceeded at 'Game::Hop'. There may be an object composition "
                                "cycle in one or more of your serialized classes.";
    EXPECT_EQ(Logged(log, message), 1);
    // The write visited every level: the null links are objects now.
    MonoObject* link = GetRef(instance, "head");
    // Steps alternately through "hop" (even depth) and "link" (odd depth), counting objects until
    // a null. Link and hop alternate from the head on, so the eighth object is the deepest hop,
    // whose link stayed null. The bound of 20 ends the loop should the chain be longer than
    // expected.
    int depth = 0;
    while (link && depth < 20)
    {
        link = GetRef(link, depth % 2 ? "link" : "hop");
        ++depth;
    }
    EXPECT_EQ(depth, 8);
}

// Fills the fields of AllFields with telling values, then compares objects through the bytes they
// write, since there is no field-by-field comparison. A few fields are also read directly, which
// catches a value that is wrong in the same way in both writes.
TEST_F(ScriptFieldsTest, EveryFieldKindRoundTripsInBothByteOrders)
{
    MonoClass* klass = GameClass("AllFields");
    Kavio::GameObject* go = MakeGameObject("Referenced");
    MonoObject* goWrapper = Scripting::ScriptingWrapperFor(go);
    MonoObject* transformWrapper = Scripting::ScriptingWrapperFor(go->QueryTransform());
    ASSERT_NE(goWrapper, nullptr);
    ASSERT_NE(transformWrapper, nullptr);

    MonoObject* source = New(klass);
    Set<UInt8>(source, "flag", 1);
    Set<UInt8>(source, "small", 200);
    Set<int>(source, "number", -5);
    Set<float>(source, "ratio", 0.25f);
    Set<double>(source, "precise", 1.0 / 3.0);
    SetString(source, "text", "caf\xc3\xa9");
    // mono_field_set_value copies as many bytes as the field's type has, so one buffer of four
    // floats can serve the smaller fields as well; it only must never be shorter than the field.
    float v4[4] = {1, 2, 3, 4};
    Api().mono_field_set_value(source, Field(source, "v2"), v4);
    Api().mono_field_set_value(source, Field(source, "v3"), v4);
    Api().mono_field_set_value(source, Field(source, "v4"), v4);
    Api().mono_field_set_value(source, Field(source, "rect"), v4);
    Api().mono_field_set_value(source, Field(source, "rotation"), v4);
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i);
    Api().mono_field_set_value(source, Field(source, "matrix"), matrix);
    float bounds[6] = {1, 2, 3, 4, 5, 6};
    Api().mono_field_set_value(source, Field(source, "bounds"), bounds);
    Api().mono_field_set_value(source, Field(source, "color"), v4);
    UInt8 color32[4] = {1, 2, 3, 4};
    Api().mono_field_set_value(source, Field(source, "color32"), color32);
    Set<int>(source, "mask", 0x30);
    Set<UInt8>(source, "smallKind", 2);
    Set<int>(source, "wideKind", 100000);
    SetRef(source, "other", goWrapper);
    SetRef(source, "numbers", ValueArray<int>(Api().mono_get_int32_class(), {1, 2, 3}));
    // The list's backing array has room for three items but its size is 2. The 9.0 is spare
    // capacity and must not be stored: the copy below gets a count of 2 and a backing array of
    // exactly 2.
    NewList(source, "ratios", ValueArray<float>(Api().mono_get_single_class(), {0.5f, 1.5f, 9.0f}), 2);
    SetRef(source, "flags", ValueArray<UInt8>(Api().mono_get_boolean_class(), {1, 0, 1, 1, 0}));
    // The null string here and the null reference among the objects below make sure that empty
    // slots inside arrays survive a write, a read and a second write with unchanged bytes.
    SetRef(source, "texts", RefArray(Api().mono_get_string_class(),
                                     {(MonoObject*)Scripting::StdStringToManaged("abc"), nullptr}));
    SetRef(source, "points", ValueArray<float>(EngineClass("Vector3"), {}));
    SetRef(source, "colors", ValueArray<UInt32>(EngineClass("Color32"), {0x04030201, 0x08070605}));
    SetRef(source, "objects", RefArray(EngineClass("GameObject"), {goWrapper, nullptr}));
    NewList(source, "transforms", RefArray(EngineClass("Transform"), {transformWrapper}), 1);
    // pairs: one struct element holding a reference.
    MonoArray* pairs = Scripting::NewArray(GameClass("Pair"), 1);
    SetRef(source, "pairs", pairs);

    const std::vector<UInt8> written = Write(source);

    // Native order.
    MonoObject* copy = New(klass);
    ASSERT_TRUE(Read<false>(copy, written));
    EXPECT_EQ(Write(copy), written);
    EXPECT_EQ(GetString(copy, "text"), "caf\xc3\xa9");
    EXPECT_EQ(Get<int>(copy, "wideKind"), 100000);
    // Compares wrapper pointers, not contents: the reference has to lead back to the same managed
    // wrapper that stands for the native object.
    EXPECT_EQ(GetRef(copy, "other"), goWrapper);
    int count = 0;
    MonoArray* ratios = ListItems(GetRef(copy, "ratios"), &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Scripting::GetArrayLength(ratios), 2);
    MonoArray* transforms = ListItems(GetRef(copy, "transforms"), &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Scripting::GetArrayElementRef(transforms, 0), transformWrapper);
    // Null fields of classes and lists hold objects after the read.
    EXPECT_NE(GetRef(copy, "item"), nullptr);
    EXPECT_NE(GetRef(copy, "items"), nullptr);

    // The other byte order: written big-endian, read back to the same values.
    const std::vector<UInt8> bigEndian = WriteBigEndian(source);
    // Swapping reorders bytes inside values but adds or drops none, so the sizes agree. The
    // contents must differ, or the big-endian path would not have swapped anything.
    EXPECT_EQ(bigEndian.size(), written.size());
    EXPECT_NE(bigEndian, written);
    MonoObject* swapped = New(klass);
    ASSERT_TRUE(Read<true>(swapped, bigEndian));
    // Writing the swapped copy in native order brings it back to the first set of bytes, so every
    // stored field is compared at once.
    EXPECT_EQ(Write(swapped), written);
    UInt8 readColor[4] = {};
    Api().mono_field_get_value(swapped, Field(swapped, "color32"), readColor);
    EXPECT_EQ(std::vector<UInt8>(readColor, readColor + 4), Bytes({1, 2, 3, 4}));
    // The native object belongs to this test. It is destroyed last because the wrappers compared
    // above refer to it.
    Object::DestroyByInstanceID(go->GetInstanceID());
}

TEST_F(ScriptFieldsTest, StoredBytesOfSingleValuesStringsAndArrays)
{
    MonoClass* klass = GameClass("AllFields");
    MonoObject* instance = New(klass);
    // The size of the untouched object serves as the baseline; it has to be measured before the
    // fields are set, since the last check counts only the growth.
    const std::vector<UInt8> bytes = Write(instance);
    // bool then byte, each padded to 4; then the int.
    ASSERT_GE(bytes.size(), size_t(12));
    Set<UInt8>(instance, "flag", 1);
    Set<UInt8>(instance, "small", 0xab);
    // The four bytes of this value all differ, so the order 4, 3, 2, 1 expected at offset 8 proves
    // that the low byte is stored first.
    Set<int>(instance, "number", 0x01020304);
    SetString(instance, "text", "abc");
    SetRef(instance, "flags", ValueArray<UInt8>(Api().mono_get_boolean_class(), {1, 0, 1, 1, 0}));
    SetRef(instance, "texts", RefArray(Api().mono_get_string_class(),
                                       {(MonoObject*)Scripting::StdStringToManaged("abc"),
                                        (MonoObject*)Scripting::StdStringToManaged("")}));
    const std::vector<UInt8> written = Write(instance);
    EXPECT_EQ(std::vector<UInt8>(written.begin(), written.begin() + 12), Bytes({1, 0, 0, 0, 0xab, 0, 0, 0, 4, 3, 2, 1}));
    // ratio and precise follow (12), then the string: length, "abc", one zero.
    EXPECT_EQ(std::vector<UInt8>(written.begin() + 24, written.begin() + 32), Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0}));
    // The string is 4 bytes longer than the empty one, the byte array (4 + 5
    // + 3) and the string array (4 + 8 + 4) 8 and 12 longer than empty ones.
    EXPECT_EQ(written.size(), bytes.size() + 4 + 8 + 12);
}

// Script code may hold on to an array while its owner is read again. With an equal count the same
// array object is refilled in place; only another count brings a new array.
TEST_F(ScriptFieldsTest, ReadsReplaceArraysOnlyWhenTheCountDiffers)
{
    MonoClass* klass = GameClass("AllFields");
    MonoObject* source = New(klass);
    SetRef(source, "numbers", ValueArray<int>(Api().mono_get_int32_class(), {1, 2, 3}));
    MonoObject* item = New(GameClass("Item"));
    SetRef(source, "pairs", Scripting::NewArray(GameClass("Pair"), 3));
    const std::vector<UInt8> written = Write(source);

    MonoObject* target = New(klass);
    MonoArray* same = ValueArray<int>(Api().mono_get_int32_class(), {9, 9, 9});
    MonoArray* other = ValueArray<int>(Api().mono_get_int32_class(), {9, 9, 9, 9, 9});
    SetRef(target, "numbers", same);
    ASSERT_TRUE(Read<false>(target, written));
    EXPECT_EQ(reinterpret_cast<MonoArray*>(GetRef(target, "numbers")), same);
    // Checks the content too: the arguments are the element size 4 and the index 2, so this is the
    // last of 1, 2, 3 and no longer the 9 it was made with.
    EXPECT_EQ(*static_cast<int*>(Scripting::GetArrayElementAddress(same, 4, 2)), 3);
    SetRef(target, "numbers", other);
    ASSERT_TRUE(Read<false>(target, written));
    MonoArray* replaced = reinterpret_cast<MonoArray*>(GetRef(target, "numbers"));
    EXPECT_NE(replaced, other);
    EXPECT_EQ(Scripting::GetArrayLength(replaced), 3);
    // The target's pairs field began as null, so here the read had to create the array with the
    // stored count.
    EXPECT_EQ(Scripting::GetArrayLength(reinterpret_cast<MonoArray*>(GetRef(target, "pairs"))), 3);
    (void)item;
}

// A count or length is compared with the bytes left before memory is taken for it. Otherwise four
// damaged bytes could ask for two billion elements.
TEST_F(ScriptFieldsTest, StoredCountsAndLengthsAreBoundedByTheBytesPresent)
{
    MonoClass* klass = GameClass("AllFields");
    MonoObject* source = New(klass);
    std::vector<UInt8> written = Write(source);
    // The text length (after bool, byte, int, float, double: offset 24) and
    // the numbers count claim far more than the data holds.
    const std::vector<UInt8> huge = Bytes({0xff, 0xff, 0xff, 0x7f});
    std::vector<UInt8> badString = written;
    // The bytes are 0x7fffffff, the largest positive int, in place of the stored length 0. The
    // read reports failure and the text becomes empty; it neither keeps "before" nor takes
    // characters from the fields behind it.
    std::copy(huge.begin(), huge.end(), badString.begin() + 24);
    MonoObject* target = New(klass);
    SetString(target, "text", "before");
    {
        ScopedLogRecorder log;
        EXPECT_FALSE(Read<false>(target, badString));
        EXPECT_EQ(GetString(target, "text"), "");
    }
    // A huge element count of an array of a class: no array of that size.
    std::vector<UInt8> truncated(written.begin(), written.begin() + 40);
    MonoObject* other = New(klass);
    {
        ScopedLogRecorder log;
        Read<false>(other, truncated);
    }
    for (const char* field : {"numbers", "pairs", "texts", "objects"})
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(GetRef(other, field));
        ASSERT_NE(array, nullptr) << field;
        EXPECT_EQ(Scripting::GetArrayLength(array), 0) << field;
    }
    std::vector<UInt8> bigCount = Bytes({0, 0, 0, 0, 0x40, 0x42, 0x0f, 0});
    MonoObject* enemy = New(GameClass("Enemy"));
    std::vector<UInt8> enemyBytes = Write(enemy);
    // Offset 16 is the loot count: health and speed take 4 bytes each and the target reference
    // takes 8.
    std::copy(huge.begin(), huge.end(), enemyBytes.begin() + 16);
    {
        ScopedLogRecorder log;
        EXPECT_FALSE(Read<false>(enemy, enemyBytes));
    }
    EXPECT_EQ(Scripting::GetArrayLength(reinterpret_cast<MonoArray*>(GetRef(enemy, "loot"))), 0);
    (void)bigCount;
}

// Regression: elements of a class with no serialized field store no bytes,
// but the count check demanded one byte an element, so such an array stored
// as the last field read back empty with the "corrupted!" message.
TEST_F(ScriptFieldsTest, ElementsThatStoreNothingKeepTheirCountAndAHugeCountIsCapped)
{
    struct Case
    {
        const char* className;
        bool isList;
    };
    // The same stored bytes serve both classes, because an array and a list have one stored form:
    // a count and then the elements.
    for (const Case& c : {Case{"MarkersLast", false}, Case{"MarkerListLast", true}})
    {
        MonoClass* klass = GameClass(c.className);
        // before = 7, then the count 3 and nothing for the elements.
        const std::vector<UInt8> stored = Bytes({7, 0, 0, 0, 3, 0, 0, 0});
        // Starts from -1 so that an array field left null is told apart from an empty array, whose
        // count is 0.
        auto countOf = [&](MonoObject* instance) {
            MonoObject* field = GetRef(instance, "markers");
            int count = -1;
            if (c.isList)
                ListItems(field, &count);
            else if (field)
                count = Scripting::GetArrayLength(reinterpret_cast<MonoArray*>(field));
            return count;
        };
        {
            ScopedLogRecorder log;
            MonoObject* read = New(klass);
            EXPECT_TRUE(Read<false>(read, stored)) << c.className;
            EXPECT_EQ(Get<int>(read, "before"), 7) << c.className;
            EXPECT_EQ(countOf(read), 3) << c.className;
            EXPECT_EQ(Write(read), stored) << c.className;

            TypeTree tree;
            BuildTree(klass, nullptr, tree);
            MonoObject* tolerant = New(klass);
            SafeRead(tolerant, stored, tree);
            EXPECT_EQ(countOf(tolerant), 3) << c.className;
            EXPECT_EQ(Logged(log, "corrupted"), 0) << c.className;
        }
        // A count no data can bound is capped at 65536 elements.
        MonoObject* huge = New(klass);
        // With elements of zero bytes, no number of remaining bytes can contradict the count
        // 0x7fffffff. That is why this read succeeds with a capped count, while the same number in
        // front of elements that do take bytes fails in the test above.
        EXPECT_TRUE(Read<false>(huge, Bytes({7, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}))) << c.className;
        EXPECT_EQ(countOf(huge), 65536) << c.className;
    }
}

// The tolerant reader gets the bytes together with the tree they were stored with and matches
// fields by name and type. The cases below edit just the names in that tree and never the bytes,
// which imitates data stored by a class with other fields.
TEST_F(ScriptFieldsTest, TheTolerantReaderConvertsKeepsAndReads)
{
    MonoClass* klass = GameClass("AllFields");
    MonoObject* source = New(klass);
    Set<int>(source, "number", 42);
    SetString(source, "text", "stored");
    SetRef(source, "numbers", ValueArray<int>(Api().mono_get_int32_class(), {4, 5}));
    MonoObject* item = New(GameClass("Item"));
    SetString(item, "label", "x");
    NewList(source, "items", RefArray(GameClass("Item"), {item, nullptr}), 2);
    const std::vector<UInt8> written = Write(source);
    TypeTree stored;
    BuildTree(klass, nullptr, stored);

    MonoObject* copy = New(klass);
    SafeRead(copy, written, stored);
    EXPECT_EQ(Write(copy), Write(source));

    // A stored tree without the text field keeps the field's value; one where
    // "number" was stored as a float goes through the conversion.
    TypeTree edited = stored;
    for (auto it = edited.m_Children.begin(); it != edited.m_Children.end(); ++it)
        if (it->m_Name == "text")
        {
            // Sizes and types stay as they are, so the reader can still step over the string it
            // finds no field for. The items list, stored behind the text, is checked below for its
            // count of 2 to prove that.
            it->m_Name = "renamed";
            break;
        }
    MonoObject* kept = New(klass);
    SetString(kept, "text", "mine");
    SafeRead(kept, written, edited);
    EXPECT_EQ(GetString(kept, "text"), "mine");
    EXPECT_EQ(Get<int>(kept, "number"), 42);
    int count = 0;
    ListItems(GetRef(kept, "items"), &count);
    EXPECT_EQ(count, 2);

    // The int stored under the float's name is converted; stored under a
    // Vector3's name, with no conversion, the field keeps its value.
    TypeTree retyped = stored;
    // The old ratio node must give up its name before number takes it. In the reverse order both
    // nodes would be called "ratio" at once, and this loop would rename the two of them.
    for (TypeTree& node : retyped.m_Children)
        if (node.m_Name == "ratio")
            node.m_Name = "unused";
    for (TypeTree& node : retyped.m_Children)
        if (node.m_Name == "number")
            node.m_Name = "ratio";
    MonoObject* converted = New(klass);
    SafeRead(converted, written, retyped);
    EXPECT_EQ(Get<float>(converted, "ratio"), 42.0f);
    // The node now called "ratio" is still the int 42. It moves on to the name v3, and the real v3
    // node steps aside in the same pass; the else keeps the node just renamed from being renamed
    // again.
    for (TypeTree& node : retyped.m_Children)
        if (node.m_Name == "ratio")
            node.m_Name = "v3";
        else if (node.m_Name == "v3")
            node.m_Name = "unusedVector";
    MonoObject* unconverted = New(klass);
    float v3[3] = {7, 8, 9};
    Api().mono_field_set_value(unconverted, Field(unconverted, "v3"), v3);
    SafeRead(unconverted, written, retyped);
    float read[3] = {};
    Api().mono_field_get_value(unconverted, Field(unconverted, "v3"), read);
    EXPECT_EQ(std::vector<float>(read, read + 3), (std::vector<float>{7, 8, 9}));
}

// Two threads ask an empty cache for the same key at once. Whichever of them builds the list, both
// must get the same pointer, as lists are handed out by address and kept by the cache.
TEST_F(ScriptFieldsTest, TwoThreadsBuildingTheCacheAtOnceShareOne)
{
    MonoScriptCache cache;
    cache.klass = GameClass("AllFields");
    TransferKindKey key;
    key.kind = kTransferKindStreamedRead;
    const FieldCommandList* lists[2] = {};
    auto run = [&](int index) {
        // A thread that Mono did not create has to be attached before it touches managed classes,
        // and detached before it ends. Each thread writes only its own slot of lists, and the
        // joins come before the slots are read, so the array needs no lock.
        MonoThread* thread = Api().mono_thread_attach(Api().mono_get_root_domain());
        lists[index] = GetCachedFieldCommands(&cache, key);
        Api().mono_thread_detach(thread);
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    ASSERT_NE(lists[0], nullptr);
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_FALSE(lists[0]->commands.empty());
    // The cache is a local of this test, so its command lists are released by hand. Both pointers
    // in lists refer into them and must not be used afterwards.
    DestroyScriptFieldCommandCache(cache.serializationCommands);
    cache.serializationCommands = nullptr;
}

namespace
{
// The behaviours of a script class that have an instance.
int BehavioursWithInstances(MonoClass* klass)
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(int(ClassID::MonoBehaviour), &found, false);
    int count = 0;
    for (Object* object : found)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        count += behaviour->GetClass() == klass && behaviour->GetInstance() != nullptr;
    }
    return count;
}

// Calls the script method Game.Spawner.AddFresh with the index and unboxes the bool it returns. A
// null result counts as false, so a call that gave nothing back shows up as a missing addition in
// the total.
bool CallAddFresh(int index)
{
    ScriptingInvocation invocation("SerializationScripts.dll", "Game", "Spawner", "AddFresh");
    invocation.AddInt(index);
    MonoObject* result = invocation.Invoke();
    return result && *static_cast<mono_bool*>(Api().mono_object_unbox(result)) != 0;
}
} // namespace

// The loading thread makes the level's behaviours (their script caches
// looked up, their instances made) while a script on the main thread adds
// behaviours of classes no object had before (their caches built): the
// caches' map and the method registry are shared between the two.
TEST_F(ScriptFieldsTest, ALevelLoadsOnTheLoadingThreadWhileAScriptAddsClassesFirstSeenThen)
{
    MonoClass* levelScript = GameClass("LevelScript");
    ASSERT_NE(levelScript, nullptr);
    LoadSceneOperation* load = QueueSceneLoad("level0", "", 1, SceneLoadMode::kAdditive, false);
    ASSERT_NE(load, nullptr);
    const int fresh = 32;
    int added = 0;
    for (int i = 0; i < fresh; ++i)
    {
        // Each round adds one behaviour and then lets the preload queue do its main-thread share,
        // so that the script's additions fall between steps of the load instead of all before or
        // after it.
        added += CallAddFresh(i);
        GetPreloadQueue().UpdatePreloading(false);
    }
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(load->IsDone());
    // The caller holds a reference to the operation and gives it up here; IsDone has to be asked
    // before that.
    load->Release();
    EXPECT_EQ(added, fresh);
    EXPECT_EQ(BehavioursWithInstances(levelScript), kLevelScriptedObjects);
    for (int i = 0; i < fresh; ++i)
    {
        char name[16];
        // The two-digit form gives Fresh00 to Fresh31, the names of the script classes. Each must
        // have one behaviour, so an index that added twice or under another class would be
        // noticed.
        std::snprintf(name, sizeof(name), "Fresh%02d", i);
        EXPECT_EQ(BehavioursWithInstances(GameClass(name)), 1) << name;
    }
}

namespace
{
// Stands in for the code that decides on new IDs. It notes each ID in the order visited and
// answers with the entry from replace, or with the same ID if there is none, so an empty map
// changes nothing.
struct Recorder : ReferenceFunctor
{
    std::vector<SInt32> seen;
    std::map<SInt32, SInt32> replace;
    SInt32 Remap(SInt32 instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        auto found = replace.find(instanceID);
        return found == replace.end() ? instanceID : found->second;
    }
};
} // namespace

TEST_F(ScriptFieldsTest, RemappingVisitsEveryReferenceAndWritesBack)
{
    MonoClass* klass = GameClass("AllFields");
    Kavio::GameObject* first = MakeGameObject("First");
    Kavio::GameObject* second = MakeGameObject("Second");
    MonoObject* firstWrapper = Scripting::ScriptingWrapperFor(first);
    MonoObject* secondWrapper = Scripting::ScriptingWrapperFor(second);
    MonoObject* transformWrapper = Scripting::ScriptingWrapperFor(first->QueryTransform());
    MonoObject* instance = New(klass);
    SetRef(instance, "other", firstWrapper);
    SetRef(instance, "objects", RefArray(EngineClass("GameObject"), {firstWrapper, nullptr, firstWrapper}));
    NewList(instance, "transforms", RefArray(EngineClass("Transform"), {transformWrapper}), 1);
    MonoArray* pairs = Scripting::NewArray(GameClass("Pair"), 2);
    // Mono reports field offsets counted from the start of a boxed object, header included, but
    // the elements of a struct array lie there without a header. With a header of 16 bytes, a
    // reported offset of 24 is offset 8 within the element.
    const int objOffset = int(Api().mono_field_get_offset(Api().mono_class_get_field_from_name(GameClass("Pair"), "obj"))) -
                          GetScriptingLayout().objectHeaderSize;
    const int pairSize = Api().mono_class_array_element_size(GameClass("Pair"));
    // A reference stored straight into the memory of a managed array has to go through the write
    // barrier; after a plain store the garbage collector could miss it.
    Api().mono_gc_wbarrier_generic_store(static_cast<char*>(Scripting::GetArrayElementAddress(pairs, pairSize, 1)) + objOffset,
                                         firstWrapper);
    SetRef(instance, "pairs", pairs);

    const int firstID = first->GetInstanceID();
    const int transformID = first->QueryTransform()->GetInstanceID();
    Recorder observe;
    RemapPPtrTransfer look(0, &observe, false);
    TransferScriptInstance(look, instance, klass, nullptr);
    // The order is that of the commands: the null in pair, then other, the obj of both pairs
    // elements (null and set), the three objects, and the transform. Null references are visited
    // too, as ID 0.
    EXPECT_EQ(observe.seen, (std::vector<SInt32>{0, firstID, 0, firstID, firstID, 0, firstID, transformID}));
    EXPECT_EQ(GetRef(instance, "other"), firstWrapper);

    Recorder remap;
    remap.replace[firstID] = second->GetInstanceID();
    // The last argument is true here, so the answers of Recorder are written back into the fields,
    // list items and struct elements, where the pass above only looked.
    RemapPPtrTransfer change(0, &remap, true);
    TransferScriptInstance(change, instance, klass, nullptr);
    EXPECT_EQ(GetRef(instance, "other"), secondWrapper);
    MonoArray* objects = reinterpret_cast<MonoArray*>(GetRef(instance, "objects"));
    EXPECT_EQ(Scripting::GetArrayElementRef(objects, 0), secondWrapper);
    EXPECT_EQ(Scripting::GetArrayElementRef(objects, 1), nullptr);
    MonoObject* pairObject = nullptr;
    std::memcpy(&pairObject,
                static_cast<char*>(Scripting::GetArrayElementAddress(
                    reinterpret_cast<MonoArray*>(GetRef(instance, "pairs")), pairSize, 1)) + objOffset,
                sizeof(pairObject));
    EXPECT_EQ(pairObject, secondWrapper);
    // A reference to an object of another class than the field's is null.
    remap.replace.clear();
    // Swaps the ID of a Transform for that of a game object. The list holds Transform references,
    // so the new object does not fit and the slot becomes null instead of holding a wrapper of the
    // wrong class.
    remap.replace[transformID] = second->GetInstanceID();
    TransferScriptInstance(change, instance, klass, nullptr);
    int count = 0;
    MonoArray* transforms = ListItems(GetRef(instance, "transforms"), &count);
    EXPECT_EQ(Scripting::GetArrayElementRef(transforms, 0), nullptr);
    Object::DestroyByInstanceID(first->GetInstanceID());
    Object::DestroyByInstanceID(second->GetInstanceID());
}

// Uses one cache for a write and a read. The first use fills it, and the later pointer comparison
// shows that the read added to the same cache instead of replacing it.
TEST_F(ScriptFieldsTest, CallbacksRunForWritesAndReadsAndTheCacheIsBuiltOnce)
{
    MonoClass* klass = GameClass("Callbacks");
    MonoScriptCache cache;
    cache.klass = klass;
    MonoObject* instance = New(klass);
    const std::vector<UInt8> written = Write(instance, &cache);
    EXPECT_EQ(Get<int>(instance, "before"), 1);
    EXPECT_EQ(Get<int>(instance, "after"), 0);
    ScriptFieldCommandCache* built = cache.serializationCommands;
    ASSERT_NE(built, nullptr);
    // The 5 is a marker. The stored value is 1, because the callback had set the field before it
    // was written, so finding 1 again after the read proves that the field was taken from the
    // bytes.
    Set<int>(instance, "before", 5);
    ASSERT_TRUE(Read<false>(instance, written, &cache));
    EXPECT_EQ(cache.serializationCommands, built);
    // The before callback ran ahead of the fields it wrote; the read takes
    // them and then runs only the after callback.
    EXPECT_EQ(Get<int>(instance, "before"), 1);
    EXPECT_EQ(Get<int>(instance, "after"), 1);
    // The cache object is local, but the commands hanging from it are not freed with it; clearing
    // the pointer afterwards keeps it from dangling.
    DestroyScriptFieldCommandCache(cache.serializationCommands);
    cache.serializationCommands = nullptr;
}

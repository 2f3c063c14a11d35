// The stored forms of TextAsset, MonoScript, MonoManager and MonoBehaviour:
// fixtures typed byte by byte in both byte orders, read by the streamed
// readers, and older layouts converted by the tolerant reader. No runtime is
// started.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/GUIStyleValue.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace
{
using namespace HandTypedBytes;

// The MonoScript layout of version 1: the assembly named by an identifier.
struct MonoScriptVersion1
{
    // Returns the current type's name, so a tree built from this struct stands for a stored
    // MonoScript and the tolerant reader can read it into the real class.
    static const char* GetTypeString() { return "MonoScript"; }
    std::string m_Name = "Old";
    int m_ExecutionOrder = 3;
    unsigned m_PropertiesHash = 9;
    std::string m_ClassName = "Mover";
    std::string m_Namespace = "Game";
    // Left empty here because each case of the version 1 test fills it before writing. The other
    // defaults are reused by all the cases, and the test checks several of them after conversion.
    std::string m_AssemblyIdentifier;
    bool m_IsEditorScript = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree beside the field names. It marks the data as older
        // than the current layout, whose tree reports version 4, so identifiers have to be turned
        // into assembly names on reading.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_Namespace, "m_Namespace");
        // Sits where the current layout has "m_AssemblyName". The field name differs on purpose: a
        // reader matching by name alone would find no assembly here and would have to convert the
        // identifier.
        transfer.Transfer(m_AssemblyIdentifier, "m_AssemblyIdentifier");
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
    }
};

// The MonoManager layout of version 1: names and a set of custom assemblies.
struct MonoManagerVersion1
{
    static const char* GetTypeString() { return "MonoManager"; }
    std::set<PPtr<MonoScript>> m_Scripts;
    std::vector<std::string> m_AssemblyNames;
    // A set is written in sorted order, so the order in which a test lists the custom assemblies
    // has no effect on the bytes.
    std::set<std::string> m_CustomDlls;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Scripts, "m_Scripts");
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_CustomDlls, "m_CustomDlls");
    }
};
// A TextAsset layout without "m_PathName".
struct TextAssetWithoutPath
{
    // The same type name as the real class, with one field fewer, so the only difference the
    // reader meets is the absent path.
    static const char* GetTypeString() { return "TextAsset"; }
    std::string m_Name = "Only";
    std::string m_Script = "text";
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Script, "m_Script");
    }
};
} // namespace

TEST(TextAssetForm, HandTypedFixturesInBothByteOrders)
{
    // Each pass types the same values in one byte order. Lengths and numbers change with the
    // order, while characters do not.
    for (bool big : {false, true})
    {
        // "m_Name", then "m_Script" (bytes above 127 kept as they are), then
        // "m_PathName".
        const Bytes bytes = Join({Text("Note", big), Text("hi\xC3\xA9!", big), Text("a/b.txt", big)});
        // Each string is a 4-byte length, its bytes, and padding to a multiple of 4. "Note" takes
        // 4 + 4 = 8, the script 4 + 5 + 3 = 12 and the path 4 + 7 + 1 = 12. Checking the fixture
        // first keeps a typing mistake from looking like a reader failure.
        ASSERT_EQ(bytes.size(), 8u + 12u + 12u);
        TextAsset asset(kMemBaseObject, kCreateObjectDefault);
        // The byte order is a template argument, so it must be known at compile time; the loop
        // variable can only choose between the two instantiations.
        const size_t end = big ? ReadFromBytes<true>(bytes, asset) : ReadFromBytes<false>(bytes, asset);
        // Ending exactly at the last byte shows that the padding after the final string was
        // consumed and that no further field was expected.
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_STREQ(asset.GetName(), "Note");
        EXPECT_EQ(asset.GetScript(), "hi\xC3\xA9!");
        EXPECT_EQ(asset.GetPathName(), "a/b.txt");
        EXPECT_EQ(asset.GetScriptClassName(), "");
        // WriteToBytes produces the little-endian form, so the comparison with the typed bytes
        // holds only in that pass.
        if (!big)
            EXPECT_EQ(WriteToBytes(asset), bytes) << "written as typed";
    }
}

TEST(TextAssetForm, APathNameMissingFromTheStoredLayoutStaysEmpty)
{
    TextAssetWithoutPath stored;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    TextAsset asset(kMemBaseObject, kCreateObjectDefault);
    // The bytes are read by the tree of the layout that wrote them, not by the asset's own. Fields
    // are looked up in that tree, so an absent one leaves the asset's existing value in place.
    SafeReadFromBytes(WriteToBytes(stored), tree, asset);
    EXPECT_EQ(asset.GetScript(), "text");
    EXPECT_EQ(asset.GetPathName(), "");
}

TEST(MonoScriptForm, HandTypedFixturesInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // The cast turns -5 into the word 0xFFFFFFFB, which must come back as a signed value. The
        // hash has four different bytes, so a wrong byte order cannot go unnoticed.
        const Bytes bytes = Join({Text("Mover", big), U32(uint32_t(-5), big), U32(0x12345678u, big), Text("Mover", big),
                                  Text("Game", big), Text("GameScripts.dll", big), Bytes {1}});
        // The closing bool is a single byte with no padding after it, which makes the whole form
        // 61 bytes, not a multiple of 4.
        ASSERT_EQ(bytes.size(), 12u + 4u + 4u + 12u + 8u + 20u + 1u);
        MonoScript script(kMemBaseObject, kCreateObjectDefault);
        const size_t end = big ? ReadFromBytes<true>(bytes, script) : ReadFromBytes<false>(bytes, script);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_STREQ(script.GetName(), "Mover");
        EXPECT_EQ(script.GetExecutionOrder(), -5);
        EXPECT_EQ(script.GetPropertiesHash(), 0x12345678u);
        EXPECT_EQ(script.GetScriptClassName(), "Mover");
        EXPECT_EQ(script.GetNameSpace(), "Game");
        EXPECT_EQ(script.GetAssemblyName(), "GameScripts.dll");
        EXPECT_TRUE(script.IsEditorScript());
        EXPECT_EQ(script.GetScriptFullClassName(), "Game.Mover");
        // The text asset's own fields are no part of a script's form.
        EXPECT_EQ(script.GetScript(), "");
        if (!big)
            EXPECT_EQ(WriteToBytes(script), bytes) << "written as typed";
    }
}

TEST(MonoScriptForm, TheLayoutCarriesVersion4AndTheFieldFlags)
{
    MonoScript script(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    BuildTypeTree(script, tree);
    EXPECT_EQ(tree.m_Version, 4);
    const char* const names[] = {"m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace",
                                 "m_AssemblyName", "m_IsEditorScript"};
    const char* const types[] = {"string", "int", "unsigned int", "string", "string", "string", "bool"};
    // Must stop the test on a mismatch, since the loop below indexes the two name arrays by child
    // position and would run past their seven entries.
    ASSERT_EQ(tree.m_Children.size(), 7u);
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i]);
        EXPECT_EQ(child.m_Type, types[i]);
        // Covers the fields from "m_ExecutionOrder" to "m_AssemblyName". The flag is not checked
        // on the name at index 0 or the bool at index 6.
        if (i >= 1 && i <= 5)
            EXPECT_EQ(child.m_MetaFlag & 0x10, 0x10) << names[i];
        ++i;
    }
}

TEST(MonoScriptForm, Version1IdentifiersNameTheirAssemblies)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // The first two identifiers are special: they select a fixed assembly and also replace the
    // stored namespace "Game". Any other identifier becomes "Assembly - " + identifier + ".dll"
    // and keeps the namespace. The third case differs from the first by one trailing character, so
    // it fails if the match is made on a prefix instead of the whole string.
    const Case cases[] = {
        {"Kavio Engine Special", "KavioEngine.dll", "KavioEngine"},
        {"Kavio Editor Special", "KavioEditor.dll", "KavioEditor"},
        {"Kavio Engine Special2", "Assembly - Kavio Engine Special2.dll", "Game"},
        {"CSharp", "Assembly - CSharp.dll", "Game"},
    };
    for (const Case& c : cases)
    {
        MonoScriptVersion1 old;
        old.m_AssemblyIdentifier = c.identifier;
        TypeTree tree;
        BuildTypeTree(old, tree);
        MonoScript script(kMemBaseObject, kCreateObjectDefault);
        // The script starts from defaults each time, so the class name and execution order checked
        // below can only have come from the old bytes.
        SafeReadFromBytes(WriteToBytes(old), tree, script);
        EXPECT_EQ(script.GetAssemblyName(), c.assembly) << c.identifier;
        EXPECT_EQ(script.GetNameSpace(), c.nameSpace) << c.identifier;
        EXPECT_EQ(script.GetScriptClassName(), "Mover");
        EXPECT_EQ(script.GetExecutionOrder(), 3);
    }
}

TEST(MonoManagerForm, Version1NamesAndCustomAssembliesAreMerged)
{
    MonoManagerVersion1 old;
    old.m_AssemblyNames = {"A.dll", "B.dll"};
    // "KavioEngine.dll" is listed as a custom assembly too, yet the expected result holds it once,
    // in the first position. The second position is an empty name, and "C.dll" follows at index 2.
    old.m_CustomDlls = {"C.dll", "KavioEngine.dll"};
    TypeTree tree;
    BuildTypeTree(old, tree);
    MonoManager manager(kMemBaseObject, kCreateObjectDefault);
    SafeReadFromBytes(WriteToBytes(old), tree, manager);
    EXPECT_EQ(manager.GetAssemblyNames(), (std::vector<std::string> {"KavioEngine.dll", "", "C.dll"}));
}

TEST(MonoManagerForm, StreamedAsACountOfReferencesThenTheNames)
{
    for (bool big : {false, true})
    {
        // A count of 2, two references of two words each, then a count of 2 and the names. The
        // empty name still takes its 4-byte length, so a gap in the list is stored and later names
        // keep their index.
        const Bytes bytes = Join({U32(2, big), U32(4, big), U32(0, big), U32(8, big), U32(0, big), U32(2, big),
                                  Text("KavioEngine.dll", big), Text("", big)});
        MonoManager manager(kMemBaseObject, kCreateObjectDefault);
        const size_t end = big ? ReadFromBytes<true>(bytes, manager) : ReadFromBytes<false>(bytes, manager);
        EXPECT_EQ(end, bytes.size()) << big;
        // The first word of each typed pair is expected back as the instance ID, in stored order.
        std::vector<int> ids;
        for (const PPtr<MonoScript>& script : manager.GetScripts())
            ids.push_back(script.GetInstanceID());
        EXPECT_EQ(ids, (std::vector<int> {4, 8}));
        EXPECT_EQ(manager.GetAssemblyNames(), (std::vector<std::string> {"KavioEngine.dll", ""}));
    }
}

TEST(MonoScriptForm, WithoutAManagerAnAwakenedScriptReportsItsClassMissing)
{
    MonoScript script(kMemBaseObject, kCreateObjectDefault);
    script.Init("", "Mover", "Game", "GameScripts.dll", false);
    EXPECT_EQ(script.GetScriptType(), -1) << "not resolved before it awakens";
    // This has to come before the awakening with mode 0: once the type has become
    // kScriptTypeMissing, the check could no longer show that mode bit 2 skips the lookup.
    script.AwakeAfterLoad(AwakeFromLoadMode(2));
    EXPECT_EQ(script.GetScriptType(), -1) << "mode bit 2 leaves the class unresolved";
    script.AwakeAfterLoad(AwakeFromLoadMode(0));
    // Two states are kept apart: -1 means that no lookup has been made, while kScriptTypeMissing
    // means that one was made and found no class.
    EXPECT_EQ(script.GetScriptType(), kScriptTypeMissing);
    EXPECT_EQ(script.GetClass(), nullptr);
    script.Rebuild();
    EXPECT_EQ(script.GetScriptType(), kScriptTypeMissing) << "the earlier cache released, a new one held";
}

// A script behaviour without a script reference binds no instance, so no
// runtime is needed.
TEST(MonoBehaviourForm, HandTypedFixturesInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // m_GameObject (file id, path id), m_Enabled and its padding to 4,
        // m_Script (file id, path id), m_Name (length, bytes, padding).
        const Bytes bytes = Join({U32(0, big), U32(0, big), Bytes {0, 0, 0, 0}, U32(0, big), U32(0, big), U32(5, big),
                                  Bytes {'S', 'k', 'i', 'n', 's', 0, 0, 0}});
        ASSERT_EQ(bytes.size(), 8u + 4u + 8u + 12u);
        MonoBehaviour behaviour(kMemBaseObject, kCreateObjectDefault);
        // Checked before reading because the fixture stores 0. Without a starting value of true,
        // the later check for false would pass even if the field were never read.
        EXPECT_TRUE(behaviour.GetEnabled()) << "a new script behaviour starts switched on";
        const size_t end = big ? ReadFromBytes<true>(bytes, behaviour) : ReadFromBytes<false>(bytes, behaviour);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_FALSE(behaviour.GetEnabled());
        EXPECT_STREQ(behaviour.GetName(), "Skins") << "the stored name without a game object";
        // Both words of the reference are zero, which reads as null. With no script to bind, the
        // instance stays null and the script kind stays -1.
        EXPECT_TRUE(behaviour.GetScript().IsNull());
        EXPECT_EQ(behaviour.GetInstance(), nullptr);
        EXPECT_EQ(behaviour.GetScriptKind(), -1);
        if (!big)
            EXPECT_EQ(WriteToBytes(behaviour), bytes) << "written as typed";
    }
}

TEST(MonoBehaviourForm, TheLayoutNamesTheBehaviourFieldsThenTheScriptAndTheName)
{
    MonoBehaviour behaviour(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    BuildTypeTree(behaviour, tree);
    const char* const names[] = {"m_GameObject", "m_Enabled", "m_Script", "m_Name"};
    const char* const types[] = {"PPtr<GameObject>", "UInt8", "PPtr<MonoScript>", "string"};
    ASSERT_EQ(tree.m_Children.size(), 4u);
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i]);
        EXPECT_EQ(child.m_Type, types[i]);
        // Both bits of the mask must be set; comparing with the mask itself, not with zero,
        // rejects a field that carries just one of them.
        if (i == 1)
            EXPECT_EQ(child.m_MetaFlag & 0x101, 0x101);
        if (i == 3)
        {
            EXPECT_EQ(child.m_MetaFlag & 0x4000, 0x4000) << "aligned after the name";
            ASSERT_EQ(child.m_Children.size(), 1u);
            // A string node has one array child, whose own children are the length and the
            // characters. Alignment belongs to the string as a whole: a flag on the characters
            // would add padding at the wrong level.
            for (const TypeTree& part : child.m_Children.front().m_Children)
                EXPECT_EQ(part.m_MetaFlag & 0x4000, 0u) << part.m_Name << ": the length and characters align nowhere";
        }
        ++i;
    }
}

namespace
{
// A style holder, the shape a script field gives the style's transfer.
struct StyleHolder
{
    static const char* GetTypeString() { return "Holder"; }
    GUIStyle m_Style;
    // Placed after the style so that a reader which loses its position inside the style returns
    // wrong offsets here.
    std::vector<RectOffset> m_Offsets;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Style, "m_Style");
        transfer.Transfer(m_Offsets, "m_Offsets");
    }
};
} // namespace

TEST(GUIStyleForm, ATolerantReadKeepsWhatTheStoredStyleLacks)
{
    StyleHolder stored;
    stored.m_Style.m_Name = "ab";
    stored.m_Style.m_Normal.m_TextColor = ColorRGBA(1, 0, 0, 1);
    stored.m_Style.m_Hover.m_TextColor = ColorRGBA(0, 1, 0, 1);
    stored.m_Style.m_Padding = RectOffset {1, 2, 3, 4};
    stored.m_Offsets = {RectOffset {5, 6, 7, 8}};
    TypeTree tree;
    BuildTypeTree(stored, tree);
    // Serves as the reference for both passes below and, with one colour cut out, as the source of
    // the shortened form.
    const Bytes written = WriteToBytes(stored);
    // The name "ab" takes 8 bytes; the style 312 + 4; then the offsets.
    ASSERT_EQ(written.size(), size_t(316 + 4 + 16));
    for (bool big : {false, true})
    {
        StyleHolder same;
        Bytes bytes = written;
        if (big)
        {
            // Every 4-byte word reversed, the bool bytes kept, the name's
            // bytes kept.
            bytes = Join({U32(2, true), Bytes {'a', 'b', 0, 0}});
            const Bytes bigEndian = WriteToBytesInOrder<true>(stored);
            // Only the name's 8 bytes are typed by hand; the rest of the big-endian form comes
            // from the writer and is proved by reading it back.
            EXPECT_EQ(Bytes(bigEndian.begin(), bigEndian.begin() + 8), bytes);
            bytes = bigEndian;
        }
        // The tree is the same for both orders, so the flag alone tells the reader to swap each
        // number.
        SafeReadFromBytes(bytes, tree, same, big ? kTransferSwapEndian : 0);
        // Writing the result again and comparing it with the reference covers every transferred
        // field at once, whichever order was read.
        EXPECT_EQ(WriteToBytes(same), written) << big;
    }

    // The stored m_Hover lacks its colour (16 bytes at 8 + 24 + 8): the
    // reader's colour stays; everything after it is still found.
    TypeTree lacking = tree;
    // Refers into the copied tree, so the edits below leave the original tree as it was.
    TypeTree& style = lacking.m_Children.front();
    for (TypeTree& state : style.m_Children)
        if (state.m_Name == "m_Hover")
        {
            // The colour is the last child of the state. Removing it leaves 8 of the 24 bytes, and
            // the state's size must be lowered to match or the reader would step too far to the
            // next field.
            state.m_Children.pop_back();
            state.m_ByteSize = 8;
        }
    Bytes shorter = written;
    // Removes bytes 40 to 55: 8 for the name, 24 for m_Normal and the first 8 of m_Hover come
    // before them. The bytes and the edited tree must agree.
    shorter.erase(shorter.begin() + 8 + 24 + 8, shorter.begin() + 8 + 24 + 24);
    StyleHolder read;
    // Differs from the stored green in every channel, so the checks below can tell a kept value
    // from one that was read.
    read.m_Style.m_Hover.m_TextColor = ColorRGBA(0, 0, 1, 0.5f);
    SafeReadFromBytes(shorter, lacking, read);
    EXPECT_EQ(read.m_Style.m_Name, "ab");
    EXPECT_EQ(read.m_Style.m_Normal.m_TextColor.r, 1.0f);
    EXPECT_EQ(read.m_Style.m_Hover.m_TextColor.b, 1.0f);
    EXPECT_EQ(read.m_Style.m_Hover.m_TextColor.a, 0.5f);
    // The padding and the offsets lie behind the cut, so their correct values show that the reader
    // stayed in step.
    EXPECT_EQ(read.m_Style.m_Padding, (RectOffset {1, 2, 3, 4}));
    ASSERT_EQ(read.m_Offsets.size(), size_t(1));
    EXPECT_EQ(read.m_Offsets[0], (RectOffset {5, 6, 7, 8}));
}

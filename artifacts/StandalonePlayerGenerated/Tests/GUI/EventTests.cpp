// Events, GUI styles, their states and offsets as scripts meet them, over
// the started player on the null device.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Mono/Serialization/GUIStyleValue.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;

namespace
{
const char kEvents[] = "GUITests.EventChecks";
const char kStyles[] = "GUITests.StyleChecks";

void Collect(const char* name, const void* function, void* functions)
{
    (*static_cast<std::map<std::string, const void*>*>(functions))[name] = function;
}

// The native function a unit registers under the name.
template <class Function>
Function* Registered(const char* name)
{
    std::map<std::string, const void*> functions;
    ForEachScriptingBinding(&Collect, &functions);
    return reinterpret_cast<Function*>(const_cast<void*>(functions[name]));
}
} // namespace

TEST(EventBindings, FieldsCopiesAndTheLow16BitsOfCharacters)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kEvents, "Fields"), "");
    // A character past 16 bits, as the runtime could hand it in a register.
    MonoObject* event = CallStatic(kEvents, "MakeEvent").object;
    ASSERT_NE(event, nullptr);
    auto* setCharacter = Registered<void(MonoObject*, int)>("KavioEngine.Event::set_character");
    ASSERT_NE(setCharacter, nullptr);
    setCharacter(event, 0x1F600);
    EXPECT_EQ(CallStatic(kEvents, "Character").Int(), 0xF600);
}

TEST(EventBindings, PopEventIsFalseOnAnEmptyQueueAndCopiesTheOldestOtherwise)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    GetInputEventQueue().Clear();
    EXPECT_EQ(Checked(kEvents, "Pop", {0}), "");
    Event key;
    key.type = 4;
    key.keycode = 'a';
    key.character = 'a';
    key.SetCommandString("typed");
    GetInputEventQueue().Push(key);
    EXPECT_EQ(Checked(kEvents, "Pop", {1}), "");
    EXPECT_EQ(GetInputEventQueue().Size(), 0u);
}

// Mended: a borrowed event is accepted only when the runtime made the record
// and still holds it; a made-up address raises as a missing one does.
TEST(EventBindings, OnlyRecordsTheRuntimeHoldsStandBehindAnEvent)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kEvents, "Pointers"), "");
}

TEST(GUIStyleBindings, OffsetsAddAndRemoveAndSumTheirSides)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kStyles, "Offsets"), "");
}

// Mended: indices outside 0-7 and 0-3 raise, and only states and offsets the
// runtime made, or lent out of a live style, are accepted.
TEST(GUIStyleBindings, StatesAndOffsetsAreTheStylesOwnAndIndicesAndPointersAreChecked)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kStyles, "States"), "");
    EXPECT_EQ(Checked(kStyles, "FreedStyle"), "");
}

// A cube map is a Texture2D of the engine's: a state keeps it as its
// background; null clears it.
TEST(GUIStyleBindings, ABackgroundTakesAnyTexture2DIncludingCubeMaps)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    MonoObject* state = CallStatic(kStyles, "NewState").object;
    MonoObject* cube = CallStatic(kStyles, "NewCube").object;
    ASSERT_NE(state, nullptr);
    ASSERT_NE(cube, nullptr);
    auto* setBackground = Registered<void(MonoObject*, MonoObject*)>("KavioEngine.GUIStyleState::SetBackgroundInternal");
    setBackground(state, cube);
    const GUIStyleState* native = static_cast<const GUIStyleState*>(Scripting::GetWrapperPointer(state));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->m_Background.instanceID, Scripting::GetInstanceIDFromWrapper(cube));
    setBackground(state, nullptr);
    EXPECT_EQ(native->m_Background.instanceID, 0);
}

// The binding frame as scripts meet it, over the started player.

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

TEST(BindingTestHost, CallsStaticMethodsWithSimpleArgumentsAndRunsFrames)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Add", {2, 40}).Int(), 42);
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Half", {3}).Float(), 1.5f);
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Twice", {1.25}).number, 2.5);
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Wide", {1LL << 40}).integer, (1LL << 40) + 1);
    EXPECT_TRUE(CallStatic("FrameTests.HostCalls", "Not", {false}).Bool());
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Echo", {"abc"}).text, "abc!");
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Echo", {nullptr}).text, "<null>");
    const CallResult thrown = CallStatic("FrameTests.HostCalls", "Throw", {"bad"});
    EXPECT_EQ(thrown.exceptionType, "System.InvalidOperationException");
    EXPECT_EQ(thrown.exceptionMessage, "bad");
    EXPECT_FALSE(CallStatic("FrameTests.HostCalls", "Absent").found);

    Kavio::GameObject* gameObject = MakeGameObject("Counted", "FrameTests.Counter");
    ASSERT_NE(gameObject, nullptr);
    const int before = CallStatic("FrameTests.HostCalls", "Updates").Int();
    RunFrames(3);
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Updates").Int(), before + 3);
    DestroyObjectChecked(gameObject);
}

// Permission requests, their operations and the dialog game object.

#include "Runtime/Serialize/Loading/UserAuthorization.h"

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"

using namespace gotest;

namespace
{
// Lives at file scope because the completion callback is a plain function and receives no pointer
// to the test; SetUp sets it back to zero.
int s_Completions = 0;
void CountCompletion(Object*, void*)
{
    ++s_Completions;
}

// Gives the authorization manager a fake scripting host that knows one class, the dialog's, so the
// dialog can be built without a real runtime. The manager is shared by all tests and is therefore
// reset on both sides of each one.
class UserAuthorizationTest : public UtilityTest
{
protected:
    void SetUp() override
    {
        UtilityTest::SetUp();
        ResetUserAuthorizationManagerForTests();
        s_Completions = 0;
        m_Dialog.name = "UserAuthorizationDialog";
        m_Dialog.nameSpace = "KavioEngine";
        m_Dialog.script = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
        // The host stores a pointer to the fixture's own m_Dialog, so the name, namespace and
        // script set above are what it sees.
        m_Host.classes.push_back(&m_Dialog);
        SetScriptingHostInterface(&m_Host);
    }
    void TearDown() override
    {
        ResetUserAuthorizationManagerForTests();
        UtilityTest::TearDown();
    }
    // The null argument means no result list is wanted; the return value is the count.
    static int CountGameObjects() { return Object::FindObjectsOfType(GameObject::kClassID, nullptr, false); }

    FakeScriptingHost m_Host;
    ScriptingClass m_Dialog;
};

TEST_F(UserAuthorizationTest, GrantedRequestAndAlreadyGrantedPermission)
{
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    AsyncOperation* request = manager.RequestUserAuthorization(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->GetReferenceCount(), 2) << "the manager's and the caller's";
    // The flags combine as bits: web cam is 1 and microphone is 2, so asking for both gives 3.
    EXPECT_EQ(int(manager.GetUserAuthorizationRequestMode()), 3);
    request->SetCompletionCallback(CountCompletion, nullptr, nullptr, m_Dialog.script->GetInstanceID());

    // The request alone does not build the dialog; this update does. Later calls return the same
    // component while the request is pending.
    Component* script = manager.UpdateUserAuthorizationDialog();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetClassID(), 114);
    GameObject* dialog = script->GetGameObjectPtr();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->GetName(), "");
    EXPECT_EQ(dialog->GetHideFlags(), 1);
    EXPECT_EQ(ComponentNames(*dialog), (std::vector<std::string>{"Transform", "MonoBehaviour"}));
    EXPECT_EQ(manager.UpdateUserAuthorizationDialog(), script) << "made once";
    EXPECT_EQ(CountGameObjects(), 1);

    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetProgress(), 1.0f);
    EXPECT_EQ(s_Completions, 1);
    // The count falls from 2 to 1, so the caller's reference still keeps the operation valid for
    // these checks and must be released below.
    EXPECT_EQ(request->GetReferenceCount(), 1) << "the manager let its reference go";
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationWebCam));
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationMicrophone));
    EXPECT_EQ(int(manager.GetUserAuthorizationRequestMode()), 0);
    request->Release();

    // Already granted: a done operation and no dialog.
    EXPECT_EQ(manager.UpdateUserAuthorizationDialog(), nullptr);
    // The update after the reply removed the dialog object and returned null.
    EXPECT_EQ(CountGameObjects(), 0);
    AsyncOperation* again = manager.RequestUserAuthorization(kUserAuthorizationMicrophone);
    EXPECT_TRUE(again->IsDone());
    EXPECT_TRUE(manager.IsUserAuthorizationRequestDone());
    EXPECT_EQ(manager.UpdateUserAuthorizationDialog(), nullptr);
    EXPECT_EQ(CountGameObjects(), 0);
    // A request that is answered at once also hands the caller a reference to release.
    again->Release();
    EXPECT_TRUE(CapturedLog::Messages().empty());
}

TEST_F(UserAuthorizationTest, SecondRequestWhilePendingAndRefusal)
{
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    AsyncOperation* first = manager.RequestUserAuthorization(kUserAuthorizationWebCam);
    // Asked while the first is pending, this one comes back already done and its bit is not
    // merged: the mode below stays 1 instead of becoming 3.
    AsyncOperation* second = manager.RequestUserAuthorization(kUserAuthorizationMicrophone);
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(CapturedLog::Count("A RequestUserAuthorization is already pending."), 1u);
    EXPECT_FALSE(first->IsDone()) << "the first request stays pending";
    EXPECT_EQ(int(manager.GetUserAuthorizationRequestMode()), 1);
    second->Release();

    ASSERT_NE(manager.UpdateUserAuthorizationDialog(), nullptr);
    // The id is saved because the dialog is destroyed later, and a lookup by id can still be made
    // then.
    const int dialogID = manager.GetDialogInstanceID();
    ASSERT_NE(Object::FindByInstanceID(dialogID), nullptr);

    manager.ReplyToUserAuthorizationRequest(false);
    EXPECT_TRUE(first->IsDone());
    EXPECT_FALSE(manager.HasUserAuthorization(kUserAuthorizationWebCam));
    EXPECT_EQ(int(manager.GetUserAuthorizationRequestMode()), 0);
    EXPECT_NE(Object::FindByInstanceID(dialogID), nullptr) << "destroyed at the next dispatch, not at the reply";
    // This call carries out the destruction: the lookup before it finds the dialog and the one
    // after it does not.
    EXPECT_EQ(manager.UpdateUserAuthorizationDialog(), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(dialogID), nullptr);

    // A new request after the answer leaves the answered operation done.
    AsyncOperation* third = manager.RequestUserAuthorization(kUserAuthorizationWebCam);
    // A refusal is not remembered as an answer: asking for the same permission again starts a new
    // pending request.
    EXPECT_FALSE(third->IsDone());
    EXPECT_TRUE(first->IsDone());
    first->Release();
    third->Release();
}
} // namespace

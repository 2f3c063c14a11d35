#include "Runtime/Serialize/Loading/UserAuthorization.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{

// The pending request. Done once the reply completed it: the flag is the
// operation's own, so a later request does not turn an answered operation
// back into a pending one.
class UserAuthorizationOperation : public AsyncOperation
{
public:
    UserAuthorizationOperation() : AsyncOperation(kMemSerialization) {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    void Complete()
    {
        m_Done = true;
        InvokeCompletionCallback();
    }

private:
    bool m_Done = false;
};

UserAuthorizationManager s_UserAuthorizationManager;
} // namespace

UserAuthorizationManager& GetUserAuthorizationManager()
{
    return s_UserAuthorizationManager;
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(UserAuthorizationMode mode)
{
    if (m_Requested != kUserAuthorizationNone)
    {
        LogMessage("A RequestUserAuthorization is already pending.", 0, "", 69, kModeError);
        return CreateCompletedOperation();
    }
    if (HasUserAuthorization(mode))
        return CreateCompletedOperation();
    m_Requested = mode;
    if (m_PendingOperation)
        m_PendingOperation->Release();
    m_PendingOperation = KAVIO_NEW(UserAuthorizationOperation, kMemSerialization);
    m_PendingOperation->Retain();
    return m_PendingOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted)
{
    if (granted)
        m_Granted = m_Granted | m_Requested;
    m_Requested = kUserAuthorizationNone;
    if (m_PendingOperation)
    {
        AsyncOperation* operation = m_PendingOperation;
        m_PendingOperation = nullptr;
        static_cast<UserAuthorizationOperation*>(operation)->Complete();
        operation->Release();
    }
}

Kavio::Component* UserAuthorizationManager::UpdateUserAuthorizationDialog()
{
    Object* existing = m_DialogInstanceID ? Object::FindByInstanceID(m_DialogInstanceID) : nullptr;
    Kavio::GameObject* dialog = existing && existing->IsDerivedFrom(Kavio::GameObject::kClassID)
                                    ? static_cast<Kavio::GameObject*>(existing)
                                    : nullptr;
    if (m_Requested == kUserAuthorizationNone)
    {
        if (dialog)
            DestroyObjectChecked(dialog);
        m_DialogInstanceID = 0;
        return nullptr;
    }
    if (!dialog)
    {
        dialog = CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
        if (!dialog)
            return nullptr;
        m_DialogInstanceID = dialog->GetInstanceID();
        dialog->SetHideFlags(1);
    }
    return dialog->QueryComponentByClassID(ClassID::MonoBehaviour);
}

void UserAuthorizationManager::Reset()
{
    if (m_PendingOperation)
        m_PendingOperation->Release();
    m_PendingOperation = nullptr;
    if (m_DialogInstanceID)
        if (Object* dialog = Object::FindByInstanceID(m_DialogInstanceID))
            DestroyObjectChecked(dialog);
    m_DialogInstanceID = 0;
    m_Granted = kUserAuthorizationNone;
    m_Requested = kUserAuthorizationNone;
}

void ResetUserAuthorizationManagerForTests()
{
    s_UserAuthorizationManager.Reset();
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_UserAuthorizationStateResetRegistered = RegisterStateReset(ResetUserAuthorizationManagerForTests, kStateResetLoading);
} // namespace

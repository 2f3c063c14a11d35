/*
 * Counts references to an operation and keeps one completion slot of four fields that are set,
 * taken and zeroed together. Invoking and cleaning up both empty the slot before calling out, so
 * one arming gets at most one cleanup. Release runs neither of them, so an armed slot has to be
 * dealt with while a reference is still held.
 */
#include "Runtime/Serialize/Loading/AsyncOperation.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"

AsyncOperation::AsyncOperation(MemoryLabel label) : m_ReferenceCount(1), m_Label(label) {}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain()
{
    // Relaxed order is enough: the caller already holds a reference, so the count cannot reach 0
    // meanwhile.
    m_ReferenceCount.fetch_add(1, std::memory_order_relaxed);
}

void AsyncOperation::Release()
{
    // acq_rel: the thread that deletes sees every write made before the other
    // threads let go of their references.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out because the label is a member and may not be read once the destructor has run.
    const MemoryLabel label = m_Label;
    this->~AsyncOperation();
    FreeWithLabel(this, label);
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, CleanupFunction cleanup, void* userData,
                                           int ownerInstanceID)
{
    m_Callback = callback;
    m_Cleanup = cleanup;
    m_UserData = userData;
    m_OwnerInstanceID = ownerInstanceID;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (!HasCompletionCallback())
        return;
    // Taken out first: the callback may release or re-arm this operation's
    // callback, and it must run only once.
    const CompletionCallback callback = m_Callback;
    const CleanupFunction cleanup = m_Cleanup;
    void* const userData = m_UserData;
    const int owner = m_OwnerInstanceID;
    m_Callback = nullptr;
    m_Cleanup = nullptr;
    m_UserData = nullptr;
    m_OwnerInstanceID = 0;
    if (callback)
    {
        // The owner is kept as an id, so one that no longer resolves just skips the callback.
        if (Object* object = InstanceIDToObject(owner))
            callback(object, userData);
    }
    // Runs even when the owner is gone, so the user data still gets its cleanup.
    if (cleanup)
        cleanup(userData);
}

void AsyncOperation::CleanupCompletionCallback()
{
    const CleanupFunction cleanup = m_Cleanup;
    void* const userData = m_UserData;
    m_Callback = nullptr;
    m_Cleanup = nullptr;
    m_UserData = nullptr;
    m_OwnerInstanceID = 0;
    if (cleanup)
        cleanup(userData);
}

void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority)
{
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}

namespace
{
class CompletedOperation : public AsyncOperation
{
public:
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};
} // namespace

AsyncOperation* CreateCompletedOperation()
{
    return KAVIO_NEW(CompletedOperation, kMemSerialization);
}

#include "Runtime/Mono/Coroutine.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"

namespace
{
MonoClass* CoroutineCommonClass(int slot)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().GetClass(slot) : nullptr;
}

bool IsYieldOfClass(MonoObject* value, int slot)
{
    MonoClass* klass = CoroutineCommonClass(slot);
    return klass && KAVIO_RUNTIME.mono_object_isinst(value, klass);
}

// A field of a yielded object, read through the runtime's field record.
template <class T>
T ReadField(MonoObject* object, const char* name)
{
    T value {};
    MonoClass* klass = KAVIO_RUNTIME.mono_object_get_class(object);
    for (; klass; klass = KAVIO_RUNTIME.mono_class_get_parent(klass))
        if (MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, name))
        {
            KAVIO_RUNTIME.mono_field_get_value(object, field, &value);
            break;
        }
    return value;
}

// A coroutine waiting on a download: polled once per frame after Update.
struct DownloadWait
{
    WWW* download;
    Coroutine* coroutine;
};

void ReleaseDownloadWait(void* data)
{
    DownloadWait* wait = static_cast<DownloadWait*>(data);
    wait->download->Release();
    Coroutine::Release(wait->coroutine);
    delete wait;
}

bool IsWait(void* userData, void* wait)
{
    return userData == wait;
}

constexpr int kCommonWaitForSeconds = 36;
constexpr int kCommonWaitForFixedUpdate = 37;
constexpr int kCommonWaitForEndOfFrame = 38;
constexpr int kCommonWWW = 42;
constexpr int kCommonCoroutine = 44;
constexpr int kCommonAsyncOperation = 90;
} // namespace

void Coroutine::Run()
{
    AddRef();
    MonoObject* exception = nullptr;
    MonoObject* result =
        Scripting::RuntimeInvoke(m_MoveNext, m_Enumerator, nullptr, &exception);
    if (exception)
        Scripting::LogException(exception, m_Behaviour ? m_Behaviour->GetInstanceID() : 0);
    const bool more = !exception && result && Scripting::IsTrueBoolean(result);
    const int countBefore = m_RefCount;
    // The record may be gone after this release; only the noted values and
    // the waiter (which holds its own reference) are used from here on.
    Coroutine* self = this;
    if (countBefore == 1 || exception)
    {
        Release(self);
        return;
    }
    Release(self);
    if (more)
    {
        if (self->m_Behaviour)
            self->ProcessCurrent();
        return;
    }
    // Finished: the waiter, if any, is stepped at once.
    if (Coroutine* waiter = self->m_Waiter)
    {
        waiter->m_WaitingFor = nullptr;
        self->m_Waiter = nullptr;
        if (waiter->m_Behaviour)
            waiter->Run();
        Release(waiter);
    }
}

void Coroutine::ProcessCurrent()
{
    MonoObject* exception = nullptr;
    MonoObject* current = Scripting::RuntimeInvoke(m_Current, m_Enumerator, nullptr, &exception);
    if (exception)
    {
        Scripting::LogException(exception, m_Behaviour ? m_Behaviour->GetInstanceID() : 0);
        return;
    }
    if (current)
        HandleYield(current);
    else
        ContinueLater(0.0f, kCoroutineNextFrame);
}

void Coroutine::ContinueLater(float delay, int stageMask)
{
    AddRef();
    CallDelayed(ContinueCoroutine, m_Behaviour, delay, this, 0.0f, Release, stageMask);
}

void Coroutine::HandleYield(MonoObject* current)
{
    if (IsYieldOfClass(current, kCommonWaitForSeconds))
    {
        ContinueLater(ReadField<float>(current, "m_Seconds"), kCoroutineNextFrame);
        return;
    }
    if (IsYieldOfClass(current, kCommonWaitForFixedUpdate))
    {
        ContinueLater(0.0f, kCoroutineFixedStep);
        return;
    }
    if (IsYieldOfClass(current, kCommonWaitForEndOfFrame))
    {
        ContinueLater(0.0f, kCoroutineEndOfFrame);
        return;
    }
    if (IsYieldOfClass(current, kCommonCoroutine))
    {
        Coroutine* other = static_cast<Coroutine*>(ReadField<void*>(current, "m_Ptr"));
        if (!other || other->m_Done)
        {
            Run();
            return;
        }
        if (other->m_Waiter)
        {
            LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait "
                       "for another coroutine!",
                       0, "", __LINE__, kModeLog, m_Behaviour ? m_Behaviour->GetInstanceID() : 0);
            return;
        }
        AddRef();
        other->m_Waiter = this;
        m_WaitingFor = other;
        return;
    }
    if (IsYieldOfClass(current, kCommonWWW))
    {
        if (void* download = ReadField<void*>(current, "m_Ptr"))
            WaitForDownload(download);
        return;
    }
    if (IsYieldOfClass(current, kCommonAsyncOperation))
    {
        if (AsyncOperation* operation = static_cast<AsyncOperation*>(ReadField<void*>(current, "m_Ptr")))
        {
            WaitForOperation(operation);
            return;
        }
    }
    ContinueLater(0.0f, kCoroutineNextFrame);
}

void Coroutine::WaitForDownload(void* download)
{
    AddRef();
    WWW* www = static_cast<WWW*>(download);
    www->AddRef();
    DownloadWait* wait = new DownloadWait {www, this};
    CallDelayed(PollDownload, m_Behaviour, 0.0f, wait, -1.0f, ReleaseDownloadWait, kCoroutineNextFrame);
}

void Coroutine::PollDownload(Object* behaviour, void* data)
{
    DownloadWait* wait = static_cast<DownloadWait*>(data);
    if (!wait->download->IsDone())
        return;
    Coroutine* coroutine = wait->coroutine;
    coroutine->AddRef();
    // The wait's record goes first (its clean-up drops the wait's references).
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour->GetInstanceID(), PollDownload, IsWait, wait);
    ContinueCoroutine(behaviour, coroutine);
    Release(coroutine);
}

void Coroutine::WaitForOperation(AsyncOperation* operation)
{
    AddRef();
    if (operation->IsDone())
    {
        Release(this);
        ContinueLater(0.0f, kCoroutineNextFrame);
        return;
    }
    if (operation->HasCompletionCallback())
    {
        LogString("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                  "operation can only be yielded once.");
        Release(this);
        ContinueLater(0.0f, kCoroutineNextFrame);
        return;
    }
    operation->SetCompletionCallback(ContinueCoroutine, Release, this, m_Behaviour ? m_Behaviour->GetInstanceID() : 0);
    operation->Retain();
    m_AsyncOperation = operation;
}

void Coroutine::ContinueCoroutine(Object* behaviour, void* data)
{
    Coroutine* coroutine = static_cast<Coroutine*>(data);
    if (behaviour && behaviour == coroutine->m_Behaviour)
        coroutine->Run();
    else
        ErrorString("Coroutine continue failure");
}

void Coroutine::Release(void* data)
{
    Coroutine* coroutine = static_cast<Coroutine*>(data);
    if (--coroutine->m_RefCount > 0)
        return;
    coroutine->m_Done = true;
    if (Coroutine* waiter = coroutine->m_Waiter)
    {
        coroutine->m_Waiter = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* waitingFor = coroutine->m_WaitingFor)
    {
        coroutine->m_WaitingFor = nullptr;
        waitingFor->m_Waiter = nullptr;
    }
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        operation->SetCompletionCallback(nullptr, nullptr, nullptr, 0);
        operation->Release();
    }
    if (coroutine->m_EnumeratorHandle)
        Scripting::FreeGCHandle(coroutine->m_EnumeratorHandle);
    coroutine->m_EnumeratorHandle = 0;
    coroutine->m_Enumerator = nullptr;
    if (coroutine->m_HeldByManaged)
    {
        coroutine->Unlink();
        return;
    }
    coroutine->Unlink();
    delete coroutine;
}

void Coroutine::CleanupFromManaged(Coroutine* coroutine)
{
    if (!coroutine || !coroutine->m_HeldByManaged)
        return;
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_HeldByManaged = false;
        return;
    }
    if (coroutine->IsInList())
    {
        ErrorString("coroutine->IsInList()");
        coroutine->Unlink();
    }
    delete coroutine;
}

bool Coroutine::MatchesMethodName(void* data, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(data);
    if (!coroutine->m_Method || !coroutine->m_Method->method)
        return false;
    return std::strcmp(KAVIO_RUNTIME.mono_method_get_name(coroutine->m_Method->method), static_cast<const char*>(name)) == 0;
}

bool Coroutine::MatchesEnumerator(void* data, void* enumerator)
{
    return static_cast<Coroutine*>(data)->m_Enumerator == enumerator;
}

// ---- starting and stopping (MonoBehaviour's coroutine operations) ---------------

namespace
{
MonoMethod* EnumeratorMethod(MonoObject* object, int slot)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().GetMethod(slot) : nullptr;
    return method ? KAVIO_RUNTIME.mono_object_get_virtual_method(object, method) : nullptr;
}

constexpr int kCommonMoveNext = 74;
constexpr int kCommonGetCurrent = 76;

std::string CoroutineOwnerName(MonoBehaviour& behaviour)
{
    return behaviour.GetName();
}

bool GameObjectActive(MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject && gameObject->IsActive();
}

MonoObject* NewManagedCoroutine(Coroutine* coroutine)
{
    MonoClass* klass = CoroutineCommonClass(kCommonCoroutine);
    if (!klass)
        return nullptr;
    MonoObject* object = KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), klass);
    if (!object)
        return nullptr;
    if (MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, "m_Ptr"))
    {
        void* pointer = coroutine;
        KAVIO_RUNTIME.mono_field_set_value(object, field, &pointer);
    }
    coroutine->m_HeldByManaged = true;
    return object;
}

// Drops a coroutine's links to what it waits on when it is stopped.
void DetachStopped(Coroutine* coroutine)
{
    coroutine->Unlink();
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        other->m_Waiter = nullptr;
        coroutine->m_WaitingFor = nullptr;
        Coroutine::Release(coroutine);
    }
    else if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        // The operation's completion callback holds the reference.
        (void)operation;
        Coroutine::Release(coroutine);
    }
}
} // namespace

Coroutine* MonoBehaviour::StartCoroutine(MonoObject* enumerator, ScriptingMethod* method)
{
    MonoMethod* moveNext = EnumeratorMethod(enumerator, kCommonMoveNext);
    MonoMethod* current = EnumeratorMethod(enumerator, kCommonGetCurrent);
    if (!moveNext || !current)
    {
        if (method)
            LogMessage(std::string("Coroutine '") + KAVIO_RUNTIME.mono_method_get_name(method->method) +
                           "' couldn't be started!",
                       0, "", __LINE__, kModeLog, GetInstanceID());
        else
            LogMessage("Coroutine couldn't be started!", 0, "", __LINE__, kModeLog, GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine;
    coroutine->m_Enumerator = enumerator;
    coroutine->m_EnumeratorHandle = Scripting::NewPinnedGCHandle(enumerator);
    coroutine->m_Method = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = this;
    coroutine->previous = m_Coroutines.previous;
    coroutine->next = &m_Coroutines;
    m_Coroutines.previous->next = coroutine;
    m_Coroutines.previous = coroutine;

    coroutine->Run();
    if (coroutine->m_RefCount > 1)
    {
        Coroutine::Release(coroutine);
        return coroutine;
    }
    Coroutine::Release(coroutine);
    return nullptr;
}

MonoObject* MonoBehaviour::StartCoroutineManaged(MonoObject* enumerator)
{
    if (!GameObjectActive(*this))
    {
        ErrorStringObject("Coroutine couldn't be started because the the game object '" + CoroutineOwnerName(*this) +
                              "' is inactive!",
                          GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = StartCoroutine(enumerator, nullptr);
    return coroutine ? NewManagedCoroutine(coroutine) : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    if (!GameObjectActive(*this))
    {
        ErrorStringObject(std::string("Coroutine '") + name + "' couldn't be started because the the game object '" +
                              CoroutineOwnerName(*this) + "' is inactive!",
                          GetInstanceID());
        return nullptr;
    }
    ScriptingMethod* method = FindMethodByName(name);
    if (!method)
    {
        LogMessage(std::string("Coroutine '") + name + "' couldn't be started!", 0, "", __LINE__, kModeLog,
                   GetInstanceID());
        return nullptr;
    }
    return reinterpret_cast<Coroutine*>(CallMethodOrCoroutine(method, argument));
}

MonoObject* MonoBehaviour::StartCoroutineByNameManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutineByName(name, argument);
    return coroutine ? NewManagedCoroutine(coroutine) : nullptr;
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), Coroutine::ContinueCoroutine, Coroutine::MatchesMethodName,
                                   const_cast<char*>(name));
    for (CoroutineListLinks* links = m_Coroutines.next; links != &m_Coroutines; links = links->next)
    {
        Coroutine* coroutine = Coroutine::FromLinks(links);
        if (Coroutine::MatchesMethodName(coroutine, const_cast<char*>(name)))
        {
            DetachStopped(coroutine);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineByEnumerator(MonoObject* enumerator)
{
    if (!enumerator)
        return;
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), Coroutine::ContinueCoroutine, Coroutine::MatchesEnumerator, enumerator);
    for (CoroutineListLinks* links = m_Coroutines.next; links != &m_Coroutines; links = links->next)
    {
        Coroutine* coroutine = Coroutine::FromLinks(links);
        if (coroutine->m_Enumerator == enumerator)
        {
            DetachStopped(coroutine);
            return;
        }
    }
}

void MonoBehaviour::GetCoroutineEnumerators(std::vector<void*>& result) const
{
    for (const CoroutineListLinks* links = m_Coroutines.next; links != &m_Coroutines; links = links->next)
        if (MonoObject* enumerator = static_cast<const Coroutine*>(links)->m_Enumerator)
            result.push_back(enumerator);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.next == &m_Coroutines)
        return;
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed2(GetInstanceID(), Coroutine::ContinueCoroutine, Coroutine::PollDownload);
    while (m_Coroutines.next != &m_Coroutines)
        DetachStopped(Coroutine::FromLinks(m_Coroutines.next));
}

// ---- managed Coroutine objects that are collected ------------------------------------

namespace
{
// Everything this file keeps for the process, as it is at process start.
// The managed finalizer runs on the runtime's finalizer thread; the records
// belong to the main thread, which deletes them at its next behaviour walk.
// The lock guards the list.
struct CoroutineState
{
    std::mutex releasedLock;
    std::vector<Coroutine*> released;
};
CoroutineState s_CoroutineState;
} // namespace

void ReleaseCoroutineFromManaged(MonoObject* self)
{
    Coroutine* coroutine = static_cast<Coroutine*>(ReadField<void*>(self, "m_Ptr"));
    if (!coroutine)
        return;
    std::lock_guard<std::mutex> lock(s_CoroutineState.releasedLock);
    s_CoroutineState.released.push_back(coroutine);
}

void CleanupCoroutinesReleasedByManaged()
{
    std::vector<Coroutine*> released;
    {
        std::lock_guard<std::mutex> lock(s_CoroutineState.releasedLock);
        released.swap(s_CoroutineState.released);
    }
    for (Coroutine* coroutine : released)
        Coroutine::CleanupFromManaged(coroutine);
}

namespace
{
// The records waiting for the main thread are dealt with as its next walk
// would, so none is lost.
void ResetCoroutineState()
{
    CleanupCoroutinesReleasedByManaged();
}
const bool s_CoroutineStateResetRegistered = RegisterStateReset(ResetCoroutineState, kStateResetSubsystems);
} // namespace

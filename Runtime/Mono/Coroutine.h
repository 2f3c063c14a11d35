#pragma once

// Coroutine: the native record of a script method returning an IEnumerator
// that the engine steps. Each step runs MoveNext and looks at Current to
// decide when the next step runs: a delayed call (null, WaitForSeconds,
// WaitForFixedUpdate, WaitForEndOfFrame, anything else), another coroutine,
// a download or an asynchronous operation.
//
// Reference count: every party that will later continue or drop the
// coroutine holds one reference: the starter during the first step, each
// pending delayed call (whose clean-up is Release), a download wait, an
// operation's completion callback, and a waiting coroutine's link to the one
// it waits for (held on the waiter). The last Release deletes the record,
// unless a managed Coroutine object still points at it; that one is deleted
// by CleanupFromManaged when the managed object goes.
//
// Main thread only; the count is a plain integer.

#include <cstdint>

#include "Runtime/Mono/MonoBehaviour.h"

class AsyncOperation;

class Coroutine : public CoroutineListLinks
{
public:
    // Owner of the list links' storage: a record is found from its links.
    static Coroutine* FromLinks(CoroutineListLinks* links) { return static_cast<Coroutine*>(links); }

    void Run();
    void ProcessCurrent();
    void HandleYield(MonoObject* current);
    // Drops one reference (also the delayed-call clean-up, as void*).
    static void Release(void* coroutine);
    static void ContinueCoroutine(Object* behaviour, void* coroutine);
    static void CleanupFromManaged(Coroutine* coroutine);
    static bool MatchesMethodName(void* coroutine, void* name);
    static bool MatchesEnumerator(void* coroutine, void* enumerator);
    // The download wait's per-frame poll (a delayed call).
    static void PollDownload(Object* behaviour, void* wait);

    void AddRef() { ++m_RefCount; }

    MonoObject* m_Enumerator = nullptr;
    uint32_t m_EnumeratorHandle = 0;
    ScriptingMethod* m_Method = nullptr;
    MonoMethod* m_MoveNext = nullptr;
    MonoMethod* m_Current = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    int m_RefCount = 1;
    bool m_HeldByManaged = false;
    bool m_Done = false;
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;

private:
    void ContinueLater(float delay, int stageMask);
    void WaitForDownload(void* download);
    void WaitForOperation(AsyncOperation* operation);
};

// Deletes the records whose managed Coroutine objects were collected (the
// runtime's finalizer queues them). Main thread.
void CleanupCoroutinesReleasedByManaged();
// The native side of the managed Coroutine's finalizer
// ("KavioEngine.Coroutine::ReleaseCoroutine", bound by the engine API's
// binding units): queues the record for CleanupCoroutinesReleasedByManaged.
// Any thread (the runtime's finalizer thread).
void ReleaseCoroutineFromManaged(MonoObject* self);

// Stage masks of the continuations.
enum CoroutineContinuation : int
{
    kCoroutineNextFrame = 10, // after the next frame's Update
    kCoroutineFixedStep = 1,
    kCoroutineEndOfFrame = 32
};

#pragma once

// AsyncOperation: the reference-counted base of every asynchronous operation
// (scene loads, asset loads, the unloading of unused assets, asset-bundle
// loads). Scripts see it as the managed AsyncOperation (isDone, progress,
// priority, allowSceneActivation); each managed wrapper holds one reference.
//
// Ownership: the count starts at 1 (the creator's reference). Retain and
// Release change it atomically from any thread; the release that reaches 0
// deletes the operation and frees its memory under the label given to the
// constructor, so operations are made with KAVIO_NEW under that same label.
//
// Completion callback: set by the scripting host when a coroutine waits on
// the operation; invoked once, on the main thread, when the preload manager
// releases the operation from its finished list. Never called from a thread
// other than the main thread.
//
// PreloadOperation: an AsyncOperation that runs on the background-loading
// queue. Perform runs on the loading thread; IntegrateMainThread, when
// NeedsMainThreadIntegration answers true, runs on the main thread. The
// priority, done flag and progress are read by the main thread while the
// loading thread writes them, so all three are accessed atomically.

#include <atomic>

#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

class AsyncOperation
{
public:
    typedef void (*CompletionCallback)(Object* owner, void* userData);
    typedef void (*CleanupFunction)(void* userData);

    explicit AsyncOperation(MemoryLabel label = kMemSerialization);
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain();
    // Deletes the operation when the count reaches 0; the caller must not use
    // its pointer afterwards.
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    // Main thread. Replaces a callback set before (its cleanup is not run).
    void SetCompletionCallback(CompletionCallback callback, CleanupFunction cleanup, void* userData,
                               int ownerInstanceID);
    bool HasCompletionCallback() const { return m_Callback != nullptr || m_Cleanup != nullptr; }
    // Main thread: resolves the owner (loading it on demand); when it exists
    // calls the callback with it and the user data; then the cleanup; then
    // forgets both. Nothing when no callback is set.
    void InvokeCompletionCallback();
    // Main thread: runs only the cleanup (operations dropped unfinished).
    void CleanupCompletionCallback();

    MemoryLabel GetMemoryLabel() const { return m_Label; }

protected:
    // Only Release deletes.
    virtual ~AsyncOperation();

private:
    std::atomic<int> m_ReferenceCount;
    MemoryLabel m_Label;
    CompletionCallback m_Callback = nullptr;
    CleanupFunction m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    int m_OwnerInstanceID = 0;
};

class PreloadOperation : public AsyncOperation
{
public:
    explicit PreloadOperation(MemoryLabel label = kMemSerialization) : AsyncOperation(label) {}

    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return std::atomic_ref<float>(m_Progress).load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread: the heavy part.
    virtual void Perform() = 0;
    // Main thread: the part due after Perform when NeedsMainThreadIntegration.
    virtual void IntegrateMainThread() {}
    virtual bool NeedsMainThreadIntegration() { return false; }
    virtual bool MustCompleteNextFrame() { return false; }

protected:
    void SetDone() { m_Done.store(true, std::memory_order_release); }
    void SetProgress(float progress) { std::atomic_ref<float>(m_Progress).store(progress, std::memory_order_relaxed); }
    // The target of the threaded loads' progress record, which stores into it
    // through std::atomic_ref as well.
    float* GetProgressTarget() { return &m_Progress; }

private:
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    alignas(std::atomic_ref<float>::required_alignment) float m_Progress = 0.0f;
};

// The scripted priority setter: a negative value is refused with "Priority
// can't be set to negative value" and 0 is used.
void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority);

// An operation that is done from the start (progress 1): what asset loads
// answer when there is nothing to load. Reference count 1, the caller's.
AsyncOperation* CreateCompletedOperation();

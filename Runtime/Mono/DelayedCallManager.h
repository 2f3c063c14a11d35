#pragma once

// DelayedCallManager (class 98, manager slot 8): callbacks that run later,
// after a delay in seconds on the active clock, not before the next frame
// (the value 8 in a stage mask), repeatedly at a rate, and only at the frame
// stages of their mask (1 after each fixed step, 2 after Update and after
// LateUpdate, 4 at frame start, 16 after a scene load, 32 at frame end).
//
// Records sort by due time; equal times run in insertion order. A record
// inserted during an update never runs in that same update. Callbacks may
// add, cancel and query records while an update runs: the walk position
// moves on when the record it points at is removed. A record whose object
// is gone is dropped, with its clean-up, at its first due pass.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <new>
#include <set>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Memory/MemoryPool.h"

class Object;

enum DelayedCallStage : int
{
    kDelayedCallAfterFixedStep = 1,
    kDelayedCallAfterUpdate = 2,
    kDelayedCallFrameStart = 4,
    kDelayedCallNotBeforeNextFrame = 8,
    kDelayedCallAfterLoad = 16,
    kDelayedCallEndOfFrame = 32
};

typedef void (*DelayedCallback)(Object* object, void* userData);
typedef void (*DelayedCallCleanup)(void* userData);
typedef bool (*DelayedCallMatch)(void* userData, void* matchData);

struct DelayedCall
{
    float time = 0.0f;
    int frame = -1;
    float repeatRate = 0.0f;
    bool repeat = false;
    void* userData = nullptr;
    DelayedCallback callback = nullptr;
    DelayedCallCleanup cleanup = nullptr;
    int objectInstanceID = 0;
    int stageMask = 0;
    int timeStamp = 0;
};

// The pool behind every manager's record tree ("mempoolalloc", 32768-byte
// bubbles, blocks of the tree's node size), made on first use. The exit
// clean-up frees it once no node is left in it (the managers, whose
// destructors free their records, are gone by then); a later start makes a
// new one. Allocation answers null only when memory ran out.
void* AllocateDelayedCallNode(size_t blockSize);
void DeallocateDelayedCallNode(void* block);

// One node of the record tree per pool block.
template <class T>
struct DelayedCallNodeAllocator
{
    typedef T value_type;
    DelayedCallNodeAllocator() = default;
    template <class U>
    DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        if (count != 1)
            return std::allocator<T>().allocate(count);
        if (void* block = AllocateDelayedCallNode(sizeof(T)))
            return static_cast<T*>(block);
        // (A block from elsewhere would be handed back to the pool.)
        throw std::bad_alloc();
    }
    void deallocate(T* pointer, size_t count)
    {
        if (count == 1)
            DeallocateDelayedCallNode(pointer);
        else
            std::allocator<T>().deallocate(pointer, count);
    }
    template <class U>
    bool operator==(const DelayedCallNodeAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const DelayedCallNodeAllocator<U>&) const
    {
        return false;
    }
};

class DelayedCallManager : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::DelayedCallManager;
    static const char* GetClassStringStatic() { return "DelayedCallManager"; }
    static const char* GetTypeString() { return "DelayedCallManager"; }

    DelayedCallManager(MemoryLabel label, ObjectCreationMode creationMode);
    ~DelayedCallManager() override;
    int GetClassID() const override { return kClassID; }

    // Runs the records that are due and allowed at the stages of the mask.
    virtual void Update(int stageMask);

    // Removes every record of the object and callback whose user data
    // matches (every one without a match function); each removed record's
    // clean-up runs with its user data when both are set.
    void CancelCallDelayed(int objectInstanceID, DelayedCallback callback, DelayedCallMatch match, void* matchData);
    // The same for records whose callback is a or b, without matching.
    void CancelCallDelayed2(int objectInstanceID, DelayedCallback a, DelayedCallback b);
    bool HasDelayedCall(int objectInstanceID, DelayedCallback callback, DelayedCallMatch match, void* matchData) const;
    // Runs every clean-up (when it and the user data are set) and empties the set.
    void ClearAll();

    void Insert(const DelayedCall& record);
    int GetUpdateCounter() const { return m_UpdateCounter; }
    size_t GetRecordCount() const { return m_Records.size(); }

private:
    struct ByTime
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.time < b.time; }
    };
    typedef std::multiset<DelayedCall, ByTime, DelayedCallNodeAllocator<DelayedCall>> Records;
    // Removes every record the predicate picks, running each one's clean-up;
    // a clean-up may change the set (the iteration goes on from the next).
    template <class Predicate>
    void CancelWhere(Predicate matches);
    // Erases a record, moving the walk position on first when it points there.
    Records::iterator Erase(Records::iterator position);

    Records m_Records;
    Records::iterator m_Next;
    int m_UpdateCounter = 0;
};

// The manager of slot 8, or null.
DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();

// Schedules a call: due `delay` seconds from the active clock's current time
// (a delay of exactly 0 is due at once); repeating at `repeatRate` when it is
// not 0; at the stages of the mask (with 8: not before the next frame).
// Without a manager nothing is scheduled and the clean-up runs.
void CallDelayed(DelayedCallback callback, Object* object, float delay, void* userData, float repeatRate,
                 DelayedCallCleanup cleanup, int stageMask);

// Hands class 98 to the class table and installs the manager as the owner of
// the frame routine's delayed-call stages.
void RegisterDelayedCallManagerClass();

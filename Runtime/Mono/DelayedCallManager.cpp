#include "Runtime/Mono/DelayedCallManager.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/DelayedCallInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"

// Notes on the walk.
//
// An update visits records in time order up to the first one that lies in
// the future. Before a record's callback runs, the walk position is set to
// its successor; a callback that removes that successor (a cancel) moves the
// position on, so the walk never reaches a freed node. A repeating record is
// re-inserted under its new time before its callback runs and the walk goes
// on from the position noted before, so the copy runs again in the same
// update only when it sorts after that position and is still due.
//
// The update counter stamps records at insertion; a record carrying the
// current update's stamp was made during this update and waits for the next.

namespace
{
// Everything this file keeps for the process, as it is at process start: no
// pool until the first node.
struct DelayedCallManagerState
{
    MemoryPool* nodePool = nullptr; // owned
    size_t nodesInUse = 0;
};
DelayedCallManagerState s_DelayedCallManagerState;

void ReleaseNodePoolIfEmpty()
{
    if (s_DelayedCallManagerState.nodePool && s_DelayedCallManagerState.nodesInUse == 0)
    {
        delete s_DelayedCallManagerState.nodePool;
        s_DelayedCallManagerState = DelayedCallManagerState();
    }
}
// Only a clean-up: the pool is made on first use.
const bool s_NodePoolCleanupRegistered = RegisterStartupCallback(nullptr, ReleaseNodePoolIfEmpty, 0);

// The nodes belong to the managers' records, which go with the objects after
// this band's resets; a pool still in use then stays, as it would between
// scenes, and is reused.
const bool s_DelayedCallManagerStateResetRegistered = RegisterStateReset(ReleaseNodePoolIfEmpty, kStateResetSubsystems);

// A due time that is no number (a NaN delay or rate) would break the
// records' order and stop every walk at it: such a call is due never, as
// one with an infinite delay is.
float DueTime(float time)
{
    return std::isnan(time) ? std::numeric_limits<float>::infinity() : time;
}
} // namespace

void* AllocateDelayedCallNode(size_t blockSize)
{
    if (!s_DelayedCallManagerState.nodePool)
        s_DelayedCallManagerState.nodePool = new MemoryPool(false, "mempoolalloc", int(blockSize), 32768);
    void* block = s_DelayedCallManagerState.nodePool->Allocate(blockSize);
    if (block)
        ++s_DelayedCallManagerState.nodesInUse;
    return block;
}

void DeallocateDelayedCallNode(void* block)
{
    if (!block || !s_DelayedCallManagerState.nodePool)
        return;
    s_DelayedCallManagerState.nodePool->Deallocate(block);
    --s_DelayedCallManagerState.nodesInUse;
}

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode), m_Next(m_Records.end())
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void DelayedCallManager::Insert(const DelayedCall& record)
{
    m_Records.insert(record);
}

DelayedCallManager::Records::iterator DelayedCallManager::Erase(Records::iterator position)
{
    if (position == m_Next)
        ++m_Next;
    return m_Records.erase(position);
}

void DelayedCallManager::Update(int stageMask)
{
    const float now = float(GetTimeInterface().GetActiveTime());
    const int frame = GetTimeInterface().GetFrameCount();
    ++m_UpdateCounter;

    Records::iterator position = m_Records.begin();
    while (position != m_Records.end() && now >= position->time)
    {
        m_Next = position;
        ++m_Next;
        const DelayedCall& record = *position;
        if ((record.stageMask & stageMask) == 0 || record.timeStamp == m_UpdateCounter || record.frame > frame)
        {
            position = m_Next;
            continue;
        }
        Object* object = Object::FindByInstanceID(record.objectInstanceID);
        const DelayedCall copy = record;
        if (!object)
        {
            Erase(position);
            if (copy.cleanup && copy.userData)
                copy.cleanup(copy.userData);
        }
        else if (!copy.repeat)
        {
            Erase(position);
            copy.callback(object, copy.userData);
            if (copy.cleanup && copy.userData)
                copy.cleanup(copy.userData);
        }
        else
        {
            DelayedCall again = copy;
            again.time = DueTime(again.time + again.repeatRate);
            // A rate the due time's rounding loses (time + rate == time) would
            // put the copy behind the records of equal time still to be
            // walked, and two such records would run each other for ever in
            // this update: such a copy waits for the next frame.
            if ((again.stageMask & kDelayedCallNotBeforeNextFrame) || again.time == copy.time)
                again.frame = frame + 1;
            m_Records.insert(again);
            Erase(position);
            copy.callback(object, copy.userData);
        }
        position = m_Next;
    }
    m_Next = m_Records.end();
}

template <class Predicate>
void DelayedCallManager::CancelWhere(Predicate matches)
{
    for (Records::iterator i = m_Records.begin(); i != m_Records.end();)
    {
        if (!matches(*i))
        {
            ++i;
            continue;
        }
        const DelayedCall copy = *i;
        i = Erase(i);
        if (copy.cleanup && copy.userData)
            copy.cleanup(copy.userData);
    }
}

void DelayedCallManager::CancelCallDelayed(int objectInstanceID, DelayedCallback callback, DelayedCallMatch match,
                                           void* matchData)
{
    CancelWhere([&](const DelayedCall& record) {
        return record.objectInstanceID == objectInstanceID && record.callback == callback &&
               (!match || match(record.userData, matchData));
    });
}

void DelayedCallManager::CancelCallDelayed2(int objectInstanceID, DelayedCallback a, DelayedCallback b)
{
    CancelWhere([&](const DelayedCall& record) {
        return record.objectInstanceID == objectInstanceID && (record.callback == a || record.callback == b);
    });
}

bool DelayedCallManager::HasDelayedCall(int objectInstanceID, DelayedCallback callback, DelayedCallMatch match,
                                        void* matchData) const
{
    for (const DelayedCall& record : m_Records)
        if (record.objectInstanceID == objectInstanceID && record.callback == callback &&
            (!match || match(record.userData, matchData)))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    // A clean-up may cancel or schedule; take the records out first.
    Records records;
    records.swap(m_Records);
    m_Next = m_Records.end();
    for (const DelayedCall& record : records)
        if (record.cleanup && record.userData)
            record.cleanup(record.userData);
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return dynamic_cast<DelayedCallManager*>(GetGameManagerAt(kDelayedCallManagerSlot));
}

DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}

void CallDelayed(DelayedCallback callback, Object* object, float delay, void* userData, float repeatRate,
                 DelayedCallCleanup cleanup, int stageMask)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager)
    {
        if (cleanup && userData)
            cleanup(userData);
        return;
    }
    DelayedCall record;
    record.time = DueTime(float(GetTimeInterface().GetActiveTime() + double(delay == 0.0f ? -1.0f : delay)));
    record.frame = (stageMask & kDelayedCallNotBeforeNextFrame) ? GetTimeInterface().GetFrameCount() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.callback = callback;
    record.cleanup = cleanup;
    record.objectInstanceID = object ? object->GetInstanceID() : 0;
    record.stageMask = stageMask;
    record.timeStamp = manager->GetUpdateCounter();
    manager->Insert(record);
}

namespace
{
// The frame routine's stages reach the manager of slot 8 through this owner.
class DelayedCallOwner : public DelayedCallInterface
{
public:
    void RunCallsAfterLoad() override { Update(kDelayedCallAfterLoad); }
    void Update(int stageMask) override
    {
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            manager->Update(stageMask);
    }
};
DelayedCallOwner s_DelayedCallOwner;

void RegisterClass_DelayedCallManager()
{
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(DelayedCallManager::kClassID, ClassID::GlobalGameManager, "DelayedCallManager",
                          sizeof(DelayedCallManager), ProduceObjectOfClass<DelayedCallManager>, false);
}
void InitializeClass_DelayedCallManager() { SetDelayedCallInterface(&s_DelayedCallOwner); }
void CleanupClass_DelayedCallManager() { SetDelayedCallInterface(nullptr); }
} // namespace

void RegisterDelayedCallManagerClass()
{
    RegisterClassImplementation(DelayedCallManager::kClassID,
                                ClassCallbacks {RegisterClass_DelayedCallManager, InitializeClass_DelayedCallManager,
                                                nullptr, CleanupClass_DelayedCallManager});
}

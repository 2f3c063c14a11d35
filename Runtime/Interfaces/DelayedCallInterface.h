#pragma once

// Owner: the delayed-call manager. Null: no call was ever delayed, so there
// is none to run. Main thread only.

class DelayedCallInterface
{
public:
    virtual ~DelayedCallInterface() = default;
    // Runs the calls of stage mask 16 (after a scene load).
    virtual void RunCallsAfterLoad() {}
    // Runs the calls that are due in the frame stages of the mask (1 after
    // each fixed step, 2 after Update and LateUpdate, 4 before the fixed
    // steps, 32 after rendering).
    virtual void Update(int /*stageMask*/) {}
};

DelayedCallInterface& GetDelayedCallInterface();
void SetDelayedCallInterface(DelayedCallInterface* owner);

#pragma once

// Owner: the delayed-call manager. Null: no call was ever delayed, so there
// is none to run. Main thread only.

class DelayedCallInterface
{
public:
    virtual ~DelayedCallInterface() = default;
    // Runs the calls of stage mask 16 (after a scene load).
    virtual void RunCallsAfterLoad() {}
};

DelayedCallInterface& GetDelayedCallInterface();
void SetDelayedCallInterface(DelayedCallInterface* owner);

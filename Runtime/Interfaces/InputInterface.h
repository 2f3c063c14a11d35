#pragma once

// Owner: the input manager. Null: no input devices, so no axis is away from
// rest and there is nothing to reset. Main thread only.
//
// Every owner interface of this folder follows OwnerInterface.h; see
// OwnerInterfaces.cpp for the folder's rule.

class InputInterface
{
public:
    virtual ~InputInterface() = default;
    // Every input axis back to rest (a scene load).
    virtual void ResetInputAxes() {}
};

InputInterface& GetInputInterface();
void SetInputInterface(InputInterface* owner);

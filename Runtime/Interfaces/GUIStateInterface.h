#pragma once

// Owner: the immediate-mode GUI. Null: no GUI, so no GUI state to create or
// delete. Main thread only.

class GUIStateInterface
{
public:
    virtual ~GUIStateInterface() = default;
    virtual void CreateGUIState() {}
    virtual void DeleteGUIState() {}
};

GUIStateInterface& GetGUIStateInterface();
void SetGUIStateInterface(GUIStateInterface* owner);

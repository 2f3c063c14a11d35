#pragma once

// Owner: the built-in resource registry (loading). Null: no built-in
// resource file, so every look-up answers null. Main thread only.

class Object;

class BuiltinResourcesInterface
{
public:
    virtual ~BuiltinResourcesInterface() = default;
    // The built-in resource of that class and name, or null.
    virtual Object* Find(int /*classID*/, const char* /*name*/) { return nullptr; }
};

BuiltinResourcesInterface& GetBuiltinResourcesInterface();
void SetBuiltinResourcesInterface(BuiltinResourcesInterface* owner);

/*
 * Sets up and releases the name member through explicit calls, replaces the name only on a real
 * change, and registers the class as abstract.
 */
#include "Runtime/Core/Objects/NamedObject.h"

#include <cstring>

NamedObject::NamedObject(MemoryLabel label, ObjectCreationMode creationMode) : EditorExtension(label, creationMode)
{
    m_Name.Init();
}

NamedObject::~NamedObject()
{
    m_Name.Release();
}

void NamedObject::SetName(const char* name)
{
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

void RegisterClass_NamedObject()
{
    // The base goes first, because RegisterClass names it as parent.
    EnsureClassRegistered(EditorExtension::kClassID);
    Object::RegisterClass(NamedObject::kClassID, EditorExtension::kClassID, "NamedObject", sizeof(NamedObject),
                          ProduceAbstractClass, true);
}

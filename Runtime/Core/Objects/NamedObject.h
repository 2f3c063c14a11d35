#pragma once

// NamedObject (class 130, abstract): the base of every asset class with a
// user-visible name, held as a ConstantString.
//
// Serialized form: Object's (nothing), then "m_Name" as a string with meta
// flag 1. Reading reads into a temporary string and assigns it with the
// object's own memory label; reference visits see nothing.

#include <string>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/ConstantString.h"

class NamedObject : public EditorExtension
{
public:
    static constexpr ClassID kClassID = ClassID::NamedObject;
    static const char* GetClassStringStatic() { return "NamedObject"; }
    // Meta flag 1 on "m_Name".
    static constexpr uint32_t kNameMetaFlags = 1;

    NamedObject(MemoryLabel label, ObjectCreationMode creationMode);
    ~NamedObject() override;

    int GetClassID() const override { return kClassID; }
    const char* GetName() const override { return m_Name.c_str(); }
    // An equal text changes nothing; another text is assigned under the
    // object's own memory label.
    void SetName(const char* name) override;

    const ConstantString& GetNameString() const { return m_Name; }

    // Works with every transfer kind that offers Transfer(value, name, flags),
    // IsReading() and IsWriting().
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        std::string name;
        if (!transfer.IsReading())
            name = m_Name.c_str();
        transfer.Transfer(name, "m_Name", TransferMetaFlags(kNameMetaFlags));
        if (transfer.IsReading())
            m_Name.Assign(name.c_str(), GetMemoryLabel());
    }

private:
    ConstantString m_Name;
};

void RegisterClass_NamedObject();

#pragma once

// What one curve of a compiled clip animates, by hash: the path hash of the
// transform below the animated root, the attribute hash (or 1, 2, 3 for a
// transform's position, rotation and scale), the script of a script field,
// the component's class, the custom binding handler (0 for none) and whether
// the curve switches object references. Stored in 20 bytes: 4 + 4 + the
// reference's 8 + 2 + 1 + 1, no padding.

#include "Runtime/Serialize/SerializePPtr.h"

struct GenericBinding
{
    UInt32 path = 0;
    UInt32 attribute = 0;
    PPtr<Object> script;
    UInt16 classID = 0;
    UInt8 customType = 0;
    UInt8 isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};

// The attribute codes of transform bindings.
enum
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3
};

#pragma once

// Per-class transfer redirects for classes of layers below serialization.
//
// Object's six virtual transfer redirects are overridden directly by classes
// whose translation units see the transfer kinds. Classes of this layer
// (NamedObject, EditorExtension, the placeholders of the class table) cannot
// do that without depending on the serialization layer, so their redirects
// are installed from above: the serialization layer calls
// SetClassTransferRedirects(classID, MakeTransferRedirects<T>()) for each such
// class in a translation unit where the transfer kinds are complete. Object's
// own redirects then forward to the record of the object's class, or of its
// nearest registered base class that has one; with none they do nothing.
//
// Main thread, during start-up; read afterwards from any thread.

#include "Runtime/Core/Objects/BaseObject.h"

struct TransferRedirects
{
    void (*safeBinaryRead)(Object&, SafeBinaryRead&);
    void (*streamedBinaryReadSwapped)(Object&, StreamedBinaryRead<true>&);
    void (*proxyTransfer)(Object&, ProxyTransfer&);
    void (*remapPPtrTransfer)(Object&, RemapPPtrTransfer&);
    void (*streamedBinaryRead)(Object&, StreamedBinaryRead<false>&);
    void (*streamedBinaryWrite)(Object&, StreamedBinaryWrite<false>&);
};

// Null clears the class's record. The record is copied.
void SetClassTransferRedirects(int classID, const TransferRedirects* redirects);
// The record used for objects of the class: its own or its nearest base's.
const TransferRedirects* FindClassTransferRedirects(int classID);
void ClearClassTransferRedirectsForTests();

// A record whose functions call T::Transfer with each kind. Instantiate it
// where the six kinds are complete types.
template <class T>
TransferRedirects MakeTransferRedirects()
{
    return TransferRedirects {
        [](Object& object, SafeBinaryRead& transfer) { static_cast<T&>(object).Transfer(transfer); },
        [](Object& object, StreamedBinaryRead<true>& transfer) { static_cast<T&>(object).Transfer(transfer); },
        [](Object& object, ProxyTransfer& transfer) { static_cast<T&>(object).Transfer(transfer); },
        [](Object& object, RemapPPtrTransfer& transfer) { static_cast<T&>(object).Transfer(transfer); },
        [](Object& object, StreamedBinaryRead<false>& transfer) { static_cast<T&>(object).Transfer(transfer); },
        [](Object& object, StreamedBinaryWrite<false>& transfer) { static_cast<T&>(object).Transfer(transfer); },
    };
}

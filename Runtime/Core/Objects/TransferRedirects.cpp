/*
 * Holds one optional record of transfer functions per class id and routes an object's virtual
 * redirects through it. Each redirect names the record member for its transfer kind, and Forward
 * looks up the record by the object's cached class id and calls that member. The table has no
 * lock, so records must be in place before other threads start reading.
 */
#include "Runtime/Core/Objects/TransferRedirects.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
struct RedirectSlot
{
    TransferRedirects redirects;
    // Tells an installed record whose functions are all null, which ends the search, from no
    // record, which lets it go on to the base class.
    bool isSet;
};
// Indexed by class id; zero-initialised.
RedirectSlot s_Redirects[kDerivationTableDimension];

template <class TTransfer>
void Forward(Object& object, TTransfer& transfer, void (*TransferRedirects::*which)(Object&, TTransfer&))
{
    if (const TransferRedirects* redirects = FindClassTransferRedirects(object.GetCachedClassID()))
    {
        // A null function means this kind is skipped; the base class's record is not tried in its
        // place.
        if (redirects->*which)
            (redirects->*which)(object, transfer);
    }
}
} // namespace

void SetClassTransferRedirects(int classID, const TransferRedirects* redirects)
{
    if (classID < 0 || classID >= kDerivationTableDimension)
        return;
    s_Redirects[classID].isSet = redirects != nullptr;
    // Clearing also blanks the functions, and the class then falls back to its nearest base with a
    // record.
    s_Redirects[classID].redirects = redirects ? *redirects : TransferRedirects {};
}

const TransferRedirects* FindClassTransferRedirects(int classID)
{
    if (classID < 0 || classID >= kDerivationTableDimension)
        return nullptr;
    // Answers without the class registry, so a record is found even for an id that has no class
    // info.
    if (s_Redirects[classID].isSet)
        return &s_Redirects[classID].redirects;
    // Walks towards the root and stops at the first record: with one on class 28 only, class 89
    // below it gets that one.
    for (const ClassInfo* info = Object::ClassIDToClassInfo(classID); info; info = info->base)
    {
        if (s_Redirects[info->classID].isSet)
            return &s_Redirects[info->classID].redirects;
    }
    return nullptr;
}

void ClearClassTransferRedirectsForTests()
{
    for (RedirectSlot& slot : s_Redirects)
        slot = RedirectSlot {};
}

// Object's own redirects: the installed record of the object's class, if any.
void Object::VirtualRedirectTransfer(SafeBinaryRead& transfer)
{
    Forward(*this, transfer, &TransferRedirects::safeBinaryRead);
}
void Object::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer)
{
    Forward(*this, transfer, &TransferRedirects::streamedBinaryReadSwapped);
}
void Object::VirtualRedirectTransfer(ProxyTransfer& transfer)
{
    Forward(*this, transfer, &TransferRedirects::proxyTransfer);
}
void Object::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Forward(*this, transfer, &TransferRedirects::remapPPtrTransfer);
}
void Object::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer)
{
    Forward(*this, transfer, &TransferRedirects::streamedBinaryRead);
}
void Object::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer)
{
    Forward(*this, transfer, &TransferRedirects::streamedBinaryWrite);
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// Initialising this constant does the registering during static initialisation. Higher ranks run
// first, so the added 5 puts this reset ahead of those at kStateResetObjects itself.
const bool s_TransferRedirectsStateResetRegistered = RegisterStateReset(ClearClassTransferRedirectsForTests, kStateResetObjects + 5);
} // namespace

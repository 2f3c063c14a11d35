#pragma once

// The six transfer kinds, for the translation units that instantiate a
// class's exported Transfer functions and its virtual redirects (any object
// class, in this folder or above it).

#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// Each redirect runs the class's fields. The node "Base" typed with the class
// name, which the type tree and the tolerant reader need around them, is
// opened by the caller (the serialized file), which knows the stored class.
#define KAVIO_DEFINE_TRANSFER_REDIRECTS(ClassName)                                                       \
    void ClassName::VirtualRedirectTransfer(SafeBinaryRead& transfer) { Transfer(transfer); }            \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) { Transfer(transfer); }  \
    void ClassName::VirtualRedirectTransfer(ProxyTransfer& transfer) { Transfer(transfer); }             \
    void ClassName::VirtualRedirectTransfer(RemapPPtrTransfer& transfer) { Transfer(transfer); }         \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) { Transfer(transfer); }

// The exported Transfer instances of a class, one per transfer kind, and the
// big-endian writer that tools and tests use.
#define KAVIO_INSTANTIATE_TRANSFER(ClassName)                                                \
    template void ClassName::Transfer<StreamedBinaryWrite<true>>(StreamedBinaryWrite<true>&); \
    template void ClassName::Transfer<SafeBinaryRead>(SafeBinaryRead&);                      \
    template void ClassName::Transfer<StreamedBinaryRead<true>>(StreamedBinaryRead<true>&);  \
    template void ClassName::Transfer<ProxyTransfer>(ProxyTransfer&);                        \
    template void ClassName::Transfer<RemapPPtrTransfer>(RemapPPtrTransfer&);                \
    template void ClassName::Transfer<StreamedBinaryRead<false>>(StreamedBinaryRead<false>&); \
    template void ClassName::Transfer<StreamedBinaryWrite<false>>(StreamedBinaryWrite<false>&);

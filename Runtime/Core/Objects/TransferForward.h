#pragma once

// Forward declarations of the six transfer kinds an object's virtual transfer
// redirects accept, and of the meta-flag type their Transfer calls take. The
// kinds themselves belong to the serialization layer, which sits above this
// one; these declarations must stay identical to its definitions (the
// template argument is "swap bytes": true for big-endian data).

#include <cstdint>

class SafeBinaryRead;
template <bool kSwap> class StreamedBinaryRead;
template <bool kSwap> class StreamedBinaryWrite;
class ProxyTransfer;
class RemapPPtrTransfer;

enum TransferMetaFlags : uint32_t;

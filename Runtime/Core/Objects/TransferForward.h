#pragma once

// Forward declarations of the six transfer kinds an object's virtual transfer
// redirects accept. The kinds themselves belong to the serialization layer,
// which sits above this one; these declarations must stay identical to its
// definitions (the template argument is "swap bytes": 1 for big-endian data).

class SafeBinaryRead;
template <bool kSwap> class StreamedBinaryRead;
template <bool kSwap> class StreamedBinaryWrite;
class ProxyTransfer;
class RemapPPtrTransfer;

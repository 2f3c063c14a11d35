#pragma once

// The packer of engine values into a network bit stream, the object behind
// the managed BitStream of OnSerializeNetworkView and the built-in state
// synchronisation. It either writes or reads, and packs either plainly or
// against a previous state (delta mode): a value equal to the previous one
// costs a 0 bit, a changed one a 1 bit and its plain encoding.
//
// Plain encodings: bool 1 bit; uint8 8 bits; int16 16; int32 32; float its
// IEEE bits as a uint32; Vector3 x, y, z; Quaternion x, y, z, w; a view id
// its compact form; a text the string coder (4096 bytes at most); raw bytes
// as they are (plain mode only). Numbers most significant byte first.
//
// States (previous and new) are snapshots of the packed values in packing
// order, host byte order, fixed width: bool and uint8 1 byte, int16 2, int32
// and float 4, a view id 12 (prefix, id, type), a text an int32 length and
// its bytes. Past the previous state's end every value reads as zero (an
// empty text).
//
// A bool writes its value bit in both modes (delta mode compares it only to
// set the changed flag); floats count as equal when equal or less than
// maxDelta apart (so a maxDelta of 0 lets every difference count). A read
// that runs out of bits clears ok and leaves the value as it was (texts:
// empty); a view id that cannot be encoded is refused with a log line,
// writes nothing and clears ok too.
//
// One thread at a time; the stream, the new-state array and the previous
// state belong to the caller and must outlive the packer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

class BitstreamPacker
{
public:
    // Plain mode.
    BitstreamPacker(NetworkTransport::BitStream& stream, bool reading);
    // Delta mode when `newState` is given (the previous state may be empty).
    BitstreamPacker(NetworkTransport::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                    size_t previousSize, bool reading);

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Plain mode only: `count` bytes as they lie in memory.
    void Serialize(uint8_t* bytes, size_t count);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsDelta() const { return m_NewState != nullptr; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    NetworkTransport::BitStream& GetStream() { return m_Stream; }

private:
    // The previous state's next `size` bytes (zero past its end).
    inline void TakePrevious(void* out, size_t size);
    inline void AppendNew(const void* value, size_t size);
    template <class T>
    void SerializeNumber(T& value);

    NetworkTransport::BitStream& m_Stream;
    bool m_Reading;
    std::vector<uint8_t>* m_NewState = nullptr;
    const uint8_t* m_Previous = nullptr;
    size_t m_PreviousSize = 0;
    size_t m_PreviousPosition = 0;
    bool m_Changed = false;
    bool m_Ok = true;
};

/*
 * Packs or unpacks one value per call, and in delta mode walks two snapshots in step: a cursor
 * moves through the previous state while the new state grows by the same value. Nothing in a
 * snapshot marks where a value begins, so each delta path takes from the one and appends to the
 * other even when a stream read fails. For the same reason the writing and the reading side have
 * to make the same calls in the same order. Failures and changes only accumulate in two flags,
 * which the caller checks at the end.
 */
#include "Runtime/Network/BitstreamPacker.h"

#include <cmath>
#include <cstring>

#include "PlatformLayers/NetworkTransport/StringCompressor.h"

using NetworkTransport::BitStream;

BitstreamPacker::BitstreamPacker(BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

BitstreamPacker::BitstreamPacker(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                                 size_t previousSize, bool reading)
    : m_Stream(stream), m_Reading(reading), m_NewState(newState), m_Previous(previousState),
      m_PreviousSize(previousState ? previousSize : 0)
{
}

inline void BitstreamPacker::TakePrevious(void* out, size_t size)
{
    // Values are 1 to 12 bytes: the whole value lies inside the state in
    // all but the last one, and the copies stay in line.
    if (m_PreviousPosition + size <= m_PreviousSize)
        std::memcpy(out, m_Previous + m_PreviousPosition, size);
    else
    {
        // With 8 bytes of state and the cursor at 6, a 4-byte value gets bytes 6 and 7 followed by
        // two zero bytes.
        std::memset(out, 0, size);
        if (m_PreviousPosition < m_PreviousSize)
            std::memcpy(out, m_Previous + m_PreviousPosition, m_PreviousSize - m_PreviousPosition);
    }
    // Moves on even past the end, so that all later values read as zero too.
    m_PreviousPosition += size;
}

inline void BitstreamPacker::AppendNew(const void* value, size_t size)
{
    // Delta mode only: the new state is used without a null check.
    const size_t at = m_NewState->size();
    m_NewState->resize(at + size);
    std::memcpy(m_NewState->data() + at, value, size);
}

template <class T>
void BitstreamPacker::SerializeNumber(T& value)
{
    if (!m_NewState)
    {
        // The read stands first so that it still runs, and consumes its bits, after an earlier
        // failure.
        if (m_Reading)
            m_Ok = m_Stream.Read(value) && m_Ok;
        else
        {
            m_Stream.Write(value);
            m_Changed = true;
        }
        return;
    }
    T previous;
    TakePrevious(&previous, sizeof(T));
    if (m_Reading)
    {
        bool sent = false;
        if (!m_Stream.Read(sent))
            m_Ok = false;
        else if (!sent)
            value = previous;
        else if (!m_Stream.Read(value))
            m_Ok = false;
        // Appended after a failed read as well, with whatever the value then holds, to keep the
        // layout of the new state.
        AppendNew(&value, sizeof(T));
        return;
    }
    // Floats reach this comparison never: when writing in delta mode they are handled by their own
    // overload, which knows the tolerance.
    if (value == previous)
    {
        m_Stream.Write(false);
        AppendNew(&previous, sizeof(T));
        return;
    }
    m_Stream.Write(true);
    m_Stream.Write(value);
    AppendNew(&value, sizeof(T));
    m_Changed = true;
}

void BitstreamPacker::Serialize(bool& value)
{
    if (m_Reading)
    {
        bool read = value;
        if (m_Stream.Read(read))
            value = read;
        else
            m_Ok = false;
        if (m_NewState)
        {
            // Taken only to move the cursor past this byte; the stream always carries the bool
            // itself, as a flag in front would cost as much as the value.
            uint8_t previous;
            TakePrevious(&previous, 1);
            const uint8_t byte = value ? 1 : 0;
            AppendNew(&byte, 1);
        }
        return;
    }
    m_Stream.Write(value);
    if (!m_NewState)
    {
        m_Changed = true;
        return;
    }
    uint8_t previous;
    TakePrevious(&previous, 1);
    const uint8_t byte = value ? 1 : 0;
    // Any non-zero previous byte counts as true.
    if (byte != (previous ? 1 : 0))
        m_Changed = true;
    AppendNew(&byte, 1);
}

void BitstreamPacker::Serialize(uint8_t& value)
{
    SerializeNumber(value);
}

void BitstreamPacker::Serialize(int16_t& value)
{
    SerializeNumber(value);
}

void BitstreamPacker::Serialize(int32_t& value)
{
    SerializeNumber(value);
}

void BitstreamPacker::Serialize(float& value, float maxDelta)
{
    // A reader needs no tolerance, since the writer has already decided whether the value is sent.
    if (!m_NewState || m_Reading)
    {
        SerializeNumber(value);
        return;
    }
    float previous;
    TakePrevious(&previous, sizeof(previous));
    // The equality test covers a maxDelta of 0 and equal infinities, whose difference is NaN. A
    // NaN value fails both tests and is sent.
    if (value == previous || std::fabs(value - previous) < maxDelta)
    {
        m_Stream.Write(false);
        // Keeps the old value so that small steps add up when this state becomes the next previous
        // one. With maxDelta 0.1 and 1.0 stored, 1.06 is held back; a following 1.12 is compared
        // with 1.0, not 1.06, and sent.
        AppendNew(&previous, sizeof(previous));
        return;
    }
    m_Stream.Write(true);
    m_Stream.Write(value);
    AppendNew(&value, sizeof(value));
    m_Changed = true;
}

void BitstreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    // Each component has its own flag: a vector changed only in y costs 1 + 33 + 1 = 35 bits
    // instead of 96.
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void BitstreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

namespace
{
void ViewIDToBytes(const NetworkViewID& viewID, uint8_t out[12])
{
    // Copied field by field, so padding in the struct could never reach the snapshot.
    std::memcpy(out, &viewID.levelPrefix, 4);
    std::memcpy(out + 4, &viewID.id, 4);
    std::memcpy(out + 8, &viewID.type, 4);
}

NetworkViewID ViewIDFromBytes(const uint8_t bytes[12])
{
    NetworkViewID viewID;
    std::memcpy(&viewID.levelPrefix, bytes, 4);
    std::memcpy(&viewID.id, bytes + 4, 4);
    std::memcpy(&viewID.type, bytes + 8, 4);
    return viewID;
}
} // namespace

void BitstreamPacker::Serialize(NetworkViewID& value)
{
    uint8_t previousBytes[12] = {};
    if (m_NewState)
        TakePrevious(previousBytes, sizeof(previousBytes));
    const NetworkViewID previous = ViewIDFromBytes(previousBytes);
    // What the new state will record: the old value after a failed read, the previous id after a
    // refusal.
    NetworkViewID result = value;
    if (m_Reading)
    {
        // Starts as true because plain mode has no flag bit and must go on to decode.
        bool sent = true;
        if (m_NewState && !m_Stream.Read(sent))
            m_Ok = false;
        else if (!sent)
            result = previous;
        else
        {
            NetworkViewID read;
            if (ReadCompactViewID(m_Stream, read))
                result = read;
            else
                m_Ok = false;
        }
        value = result;
    }
    else if (!m_NewState)
    {
        if (WriteCompactViewID(m_Stream, value))
            m_Changed = true;
        else
            m_Ok = false;
    }
    else if (value == previous)
        m_Stream.Write(false);
    else if (CompactViewIDBits(value) == 0)
    {
        WriteCompactViewID(m_Stream, value); // logs the refusal, writes nothing
        m_Ok = false;
        // The id was not sent, so the snapshot must not claim it was.
        result = previous;
    }
    else
    {
        m_Stream.Write(true);
        WriteCompactViewID(m_Stream, value);
        m_Changed = true;
    }
    if (m_NewState)
    {
        uint8_t bytes[12];
        ViewIDToBytes(result, bytes);
        AppendNew(bytes, sizeof(bytes));
    }
}

void BitstreamPacker::Serialize(std::string& value)
{
    std::string previous;
    if (m_NewState)
    {
        int32_t length = 0;
        TakePrevious(&length, sizeof(length));
        if (length > 0 && m_PreviousPosition < m_PreviousSize)
        {
            // A length that reaches past the state's end is cut: length 10 with 6 bytes left gives
            // 6 bytes, while the cursor still moves by 10.
            const size_t available = m_PreviousSize - m_PreviousPosition;
            previous.assign(reinterpret_cast<const char*>(m_Previous + m_PreviousPosition),
                            size_t(length) < available ? size_t(length) : available);
        }
        if (length > 0)
            m_PreviousPosition += size_t(length);
    }
    auto appendText = [this](const std::string& text)
    {
        const int32_t length = int32_t(text.size());
        AppendNew(&length, sizeof(length));
        AppendNew(text.data(), text.size());
    };
    if (m_Reading)
    {
        bool sent = true;
        if (m_NewState && !m_Stream.Read(sent))
        {
            m_Ok = false;
            value.clear();
        }
        else if (!sent)
            value = previous;
        else if (!NetworkTransport::DecodeString(value, NetworkTransport::kDefaultStringLimit, m_Stream))
            m_Ok = false;
        if (m_NewState)
            appendText(value);
        return;
    }
    // Cut before comparing: a text over the limit would otherwise differ from its stored,
    // shortened form and be sent again each time.
    const std::string sentText = NetworkTransport::CutToByteLimit(value, NetworkTransport::kDefaultStringLimit);
    if (!m_NewState)
    {
        NetworkTransport::EncodeString(sentText, NetworkTransport::kDefaultStringLimit, m_Stream);
        m_Changed = true;
        return;
    }
    if (sentText == previous)
    {
        m_Stream.Write(false);
        appendText(previous);
        return;
    }
    m_Stream.Write(true);
    NetworkTransport::EncodeString(sentText, NetworkTransport::kDefaultStringLimit, m_Stream);
    appendText(sentText);
    m_Changed = true;
}

void BitstreamPacker::Serialize(uint8_t* bytes, size_t count)
{
    // Raw bytes touch neither snapshot, and writing them always counts as a change.
    if (m_Reading)
    {
        if (!m_Stream.ReadBytes(bytes, count))
            m_Ok = false;
        return;
    }
    m_Stream.WriteBytes(bytes, count);
    m_Changed = true;
}

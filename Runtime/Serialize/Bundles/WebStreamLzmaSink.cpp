// The LZMA half of the sinks: the stand-alone LZMA stream (5 property bytes,
// 8-byte little-endian size of which the low 4 bytes count, then the coded
// bytes) decoded piece by piece on the stream's decoder thread.

#include <cstring>

#include <lzma/LzmaDec.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/StreamBlockPool.h"
#include "Runtime/Serialize/Bundles/WebStreamSink.h"

// Dictionaries above this are refused as the 32-bit encoder never makes them
// and a stated size must not decide a multi-gigabyte allocation.
static const uint32_t kMaxLzmaDictionarySize = 1u << 27;

static ISzAlloc s_LzmaAllocator = {LzmaDecoderAlloc, LzmaDecoderFree};

struct LzmaDecoderState
{
    CLzmaDec decoder;
};

LzmaSinkBase::~LzmaSinkBase()
{
    ReleaseDecoder();
}

void LzmaSinkBase::ReleaseDecoder()
{
    if (m_Decoder != nullptr)
    {
        LzmaDec_Free(&m_Decoder->decoder, &s_LzmaAllocator);
        KAVIO_DELETE(m_Decoder, kMemFile);
        m_Decoder = nullptr;
    }
    if (m_Output != nullptr)
    {
        KAVIO_FREE(kMemFile, m_Output);
        m_Output = nullptr;
    }
}

bool LzmaSinkBase::Start(const uint8_t* data, int length)
{
    if (length < kLzmaHeaderSize)
    {
        SetError(Format("Invalid Kavio Web File (LZMA header to short, got %d, needed %d).", length, int(kLzmaHeaderSize)));
        return false;
    }
    m_TotalSize = uint32_t(data[5]) | (uint32_t(data[6]) << 8) | (uint32_t(data[7]) << 16) | (uint32_t(data[8]) << 24);

    m_Decoder = KAVIO_NEW(LzmaDecoderState, kMemFile);
    LzmaDec_Construct(&m_Decoder->decoder);
    CLzmaProps props;
    SRes result = LzmaProps_Decode(&props, data, LZMA_PROPS_SIZE);
    if (result == SZ_OK && props.dicSize > kMaxLzmaDictionarySize)
        result = SZ_ERROR_UNSUPPORTED;
    if (result == SZ_OK)
        result = LzmaDec_AllocateProbs(&m_Decoder->decoder, data, LZMA_PROPS_SIZE, &s_LzmaAllocator);
    if (result == SZ_OK)
    {
        // Output never exceeds the total, so no distance can reach further
        // back than the total: a dictionary larger than that is not needed.
        SizeT dictionary = props.dicSize;
        SizeT needed = m_TotalSize < 4096 ? 4096 : m_TotalSize;
        if (needed < dictionary)
            dictionary = needed;
        m_Decoder->decoder.dic = static_cast<Byte*>(LzmaDecoderAlloc(nullptr, dictionary));
        m_Decoder->decoder.dicBufSize = dictionary;
        if (m_Decoder->decoder.dic == nullptr)
            result = SZ_ERROR_MEM;
    }
    if (result != SZ_OK)
    {
        SetError(Format("Invalid Kavio Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)", int(result), data[0], data[1], data[2], data[3], data[4]));
        ReleaseDecoder();
        return false;
    }
    LzmaDec_Init(&m_Decoder->decoder);
    m_Output = static_cast<uint8_t*>(KAVIO_MALLOC_NULL(kMemFile, kLzmaOutputBufferSize));
    if (m_Output == nullptr)
    {
        SetError("Invalid Kavio Web File (Out of memory).");
        ReleaseDecoder();
        return false;
    }
    m_Started = true;
    return true;
}

void LzmaSinkBase::Feed(const uint8_t* data, int length)
{
    if (HasError() || length < 0)
        return;
    if (!m_Started)
    {
        if (!Start(data, length))
            return;
        data += kLzmaHeaderSize;
        length -= kLzmaHeaderSize;
    }
    if (m_Decoder == nullptr)
        return; // finished already
    SizeT remaining = SizeT(length);
    for (;;)
    {
        const uint32_t processed = m_ProcessedSize.load(std::memory_order_relaxed);
        SizeT outputLimit = kLzmaOutputBufferSize;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        if (m_TotalSize - processed < outputLimit)
        {
            outputLimit = m_TotalSize - processed;
            finish = LZMA_FINISH_END;
        }
        SizeT inputCount = remaining;
        SizeT outputCount = outputLimit;
        ELzmaStatus status;
        if (LzmaDec_DecodeToBuf(&m_Decoder->decoder, m_Output, &outputCount, data, &inputCount, finish, &status) != SZ_OK)
        {
            SetError("Invalid Kavio Web File (Decompression Failure).");
            return;
        }
        data += inputCount;
        remaining -= inputCount;
        if (outputCount == 0)
            return;
        if (!WriteDecompressed(int(outputCount)))
            return;
        m_ProcessedSize.store(processed + uint32_t(outputCount), std::memory_order_release);
    }
}

/*
 * Converts vertex components between storage formats and moves channels from one interleaved
 * layout to another. CopyChannels walks a channel mask, copies bytes where the formats agree and
 * hands the rest to ConvertVertexFormat, which widens halves and bytes to floats.
 * ReadVertexComponents and WriteVertexComponents do the same work for a single element, in both
 * directions, on top of HalfToFloat and FloatToHalf. Multi-byte values pass through memcpy, so
 * elements need no particular alignment.
 */
#include "Runtime/Meshes/VertexFormatConversion.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"

int GetChannelFormatSize(int format)
{
    static const int kSizes[kChannelFormatCount] = {4, 2, 4, 1};
    // The unsigned cast turns a negative format into a large number, so one comparison rejects
    // both ends of the range.
    return unsigned(format) < unsigned(kChannelFormatCount) ? kSizes[format] : 0;
}

float HalfToFloat(uint16_t value)
{
    // Three candidates, chosen by masks: the rebiased normal number, the
    // exact subnormal value (mantissa x 2^-24; zero included), and infinity
    // or NaN (exponent 31 maps to 255).
    const uint32_t sign = uint32_t(value & 0x8000u) << 16;
    // Traced for 0x3C00: shifted left by 13 it is 0x07800000, and adding 112 << 23 (the bias
    // difference 127 - 15) gives 0x3F800000, which is 1.0.
    const uint32_t magnitude = value & 0x7FFFu;
    const uint32_t shifted = magnitude << 13;
    // 0 minus 1 wraps to all ones and 0 minus 0 stays 0, so each comparison becomes a full-width
    // mask.
    const uint32_t isSpecial = 0u - uint32_t(magnitude >= 0x7C00u);
    const uint32_t isSmall = 0u - uint32_t(magnitude < 0x0400u);
    // For infinity, 0x7C00, the two additions give 0x47800000 and then 0x7F800000. The mantissa
    // bits are untouched, so a NaN stays a NaN.
    const uint32_t normal = shifted + (uint32_t(112) << 23) + (isSpecial & (uint32_t(128 - 16) << 23));
    const float smallValue = float(magnitude) * 5.9604644775390625e-8f; // 2^-24
    uint32_t smallBits;
    std::memcpy(&smallBits, &smallValue, 4);
    // Without the small case, zero would come out as 0x38000000, which is 2^-15. The sign is added
    // last, so negative zero keeps it.
    const uint32_t bits = sign | (isSmall & smallBits) | (~isSmall & normal);
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

void ConvertVertexFormat(int vertexCount, int sourceFormat, const void* source, size_t sourceStride,
                         int sourceDimension, void* target, size_t targetStride, int targetFormat,
                         int targetDimension)
{
    const bool fromHalf = sourceFormat == kChannelFormatFloat16 && targetFormat == kChannelFormatFloat;
    const bool fromByte = sourceFormat == kChannelFormatByte && targetFormat == kChannelFormatFloat;
    // Equal formats are refused here too; CopyChannels sends only differing ones. The check comes
    // before the count, so a bad pair is reported even for no vertices.
    if (!fromHalf && !fromByte)
    {
        ErrorString("Unsupported conversion of vertex formats");
        return;
    }
    if (vertexCount <= 0)
        return;
    const int converted = sourceDimension < targetDimension ? sourceDimension : targetDimension;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(target);
    for (int v = 0; v < vertexCount; ++v, in += sourceStride, out += targetStride)
    {
        // Runs over the target's components: from four halves to three floats the fourth is
        // dropped, from two to three the third becomes 0.
        for (int c = 0; c < targetDimension; ++c)
        {
            float value = 0.0f;
            if (c < converted)
            {
                if (fromHalf)
                {
                    uint16_t half;
                    std::memcpy(&half, in + c * 2, 2);
                    value = HalfToFloat(half);
                }
                else
                    value = float(int8_t(in[c])) / 255.0f * 2.0f - 1.0f;
            }
            std::memcpy(out + c * 4, &value, 4);
        }
    }
}

namespace
{
// The size is a template argument, so memcpy gets a constant length. Only kSize bytes are written
// per stride, which leaves the other channels of an interleaved stream alone.
template <size_t kSize>
void CopyElements(int count, const uint8_t* in, size_t inStride, uint8_t* out, size_t outStride)
{
    for (int v = 0; v < count; ++v, in += inStride, out += outStride)
        std::memcpy(out, in, kSize);
}
} // namespace

void CopyChannels(int vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                  const StreamInfo* sourceStreams, const uint8_t* sourceData, const ChannelInfo* targetChannels,
                  const StreamInfo* targetStreams, uint8_t* targetData)
{
    // Stops as soon as no mask bit is left at or above c.
    for (int c = 0; c < kChannelCount && (channelMask >> c) != 0; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = targetChannels[c];
        const StreamInfo& fromStream = sourceStreams[from.stream];
        const StreamInfo& toStream = targetStreams[to.stream];
        const uint8_t* in = sourceData + fromStream.offset + from.offset;
        uint8_t* out = targetData + toStream.offset + to.offset;
        // If the pair is unsupported, this channel's target bytes stay unwritten and the loop goes
        // on with the next channel.
        if (from.format != to.format)
        {
            ConvertVertexFormat(vertexCount, from.format, in, fromStream.stride, from.dimension, out, toStream.stride,
                                to.format, to.dimension);
            continue;
        }
        // A stored layout may give the channel more components than the
        // target has room for: only the common ones are copied.
        const size_t componentSize = size_t(GetChannelFormatSize(from.format));
        const size_t size = componentSize * (from.dimension < to.dimension ? from.dimension : to.dimension);
        const size_t targetSize = componentSize * to.dimension;
        // The fixed-size copies are used only when they fill the whole target element. Three
        // floats into four have size 12 but target size 16; taking case 12 would leave the last
        // component unset, so 0 selects the default branch.
        switch (size == targetSize ? size : 0)
        {
        case 4: CopyElements<4>(vertexCount, in, fromStream.stride, out, toStream.stride); break;
        case 8: CopyElements<8>(vertexCount, in, fromStream.stride, out, toStream.stride); break;
        case 12: CopyElements<12>(vertexCount, in, fromStream.stride, out, toStream.stride); break;
        default:
            // Also serves complete elements of other sizes, such as four floats (16 bytes); the
            // memset length is then 0.
            for (int v = 0; v < vertexCount; ++v)
            {
                uint8_t* element = out + size_t(v) * toStream.stride;
                std::memcpy(element, in + size_t(v) * fromStream.stride, size);
                std::memset(element + size, 0, targetSize - size);
            }
            break;
        }
    }
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude >= 0x7F800000u) // infinity or NaN (a quiet NaN stays a NaN)
        return uint16_t(sign | 0x7C00u | (magnitude > 0x7F800000u ? 0x200u : 0u));
    // 0x477FF000 is 65520, halfway between the largest half, 65504, and 65536; the tie goes to
    // even and so to infinity.
    if (magnitude >= 0x477FF000u) // rounds to beyond the largest half
        return uint16_t(sign | 0x7C00u);
    if (magnitude < 0x38800000u) // a half subnormal or zero: magnitude x 2^24, rounded to even
    {
        float scaled;
        const uint32_t absolute = magnitude;
        std::memcpy(&scaled, &absolute, 4);
        // The result can reach 1024, or 0x400, which is exactly the bit pattern of the smallest
        // normal half, so rounding up needs no special case.
        return uint16_t(sign | uint16_t(std::nearbyint(scaled * 16777216.0f)));
    }
    // Rebias the exponent and round the 13 dropped mantissa bits to even.
    const uint32_t rebiased = magnitude - (uint32_t(112) << 23);
    // A dropped part of exactly 0x1000 is a tie: adding 0x0FFF gives 0x1FFF and no carry when the
    // kept low bit is 0, but 0x2000 and a carry when it is 1. A carry out of the mantissa raises
    // the exponent, as it should, and the range test above keeps it short of infinity.
    const uint32_t rounded = rebiased + 0x0FFFu + ((rebiased >> 13) & 1u);
    return uint16_t(sign | uint16_t(rounded >> 13));
}

// Writes exactly `dimension` floats and pads nothing, unlike ConvertVertexFormat. A format without
// a case, the colour included, reads as 0.
void ReadVertexComponents(int format, const void* element, int dimension, float* out)
{
    const uint8_t* in = static_cast<const uint8_t*>(element);
    for (int c = 0; c < dimension; ++c)
    {
        switch (format)
        {
        case kChannelFormatFloat: std::memcpy(&out[c], in + c * 4, 4); break;
        case kChannelFormatFloat16:
        {
            uint16_t half;
            std::memcpy(&half, in + c * 2, 2);
            out[c] = HalfToFloat(half);
            break;
        }
        case kChannelFormatByte: out[c] = float(int8_t(in[c])) / 255.0f * 2.0f - 1.0f; break;
        default: out[c] = 0.0f; break;
        }
    }
}

// A format without a case, the colour included, leaves the element as it was.
void WriteVertexComponents(int format, void* element, int dimension, const float* in)
{
    uint8_t* out = static_cast<uint8_t*>(element);
    for (int c = 0; c < dimension; ++c)
    {
        switch (format)
        {
        case kChannelFormatFloat: std::memcpy(out + c * 4, &in[c], 4); break;
        case kChannelFormatFloat16:
        {
            const uint16_t half = FloatToHalf(in[c]);
            std::memcpy(out + c * 2, &half, 2);
            break;
        }
        case kChannelFormatByte:
        {
            float v = std::nearbyint((in[c] + 1.0f) * 0.5f * 255.0f);
            // Clamped before the cast, because converting a float outside the range of int8_t is
            // undefined in C++.
            v = v < -128.0f ? -128.0f : (v > 127.0f ? 127.0f : v);
            out[c] = uint8_t(int8_t(v));
            break;
        }
        default: break;
        }
    }
}

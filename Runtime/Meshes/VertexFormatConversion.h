#pragma once

// The vertex vocabulary of meshes and the conversions between channel
// formats: the fixed channel order, the four channel formats with their
// component sizes, the half-precision decoding, and the copy of channels from
// one vertex layout into another (converting where the formats differ).
//
// Contract: nothing here allocates or keeps state; an unsupported format pair
// is reported with "Unsupported conversion of vertex formats" (once per call)
// and writes nothing. Callable from any thread on distinct memory (the report
// goes through the log, which is thread-safe).

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/VBO.h"

// The channel order of vertex data; the bit of channel c in every channel
// mask is 1 << c. The same order as the device's shader channels.
enum VertexChannel : int
{
    kChannelVertex = kShaderChannelVertex,
    kChannelNormal = kShaderChannelNormal,
    kChannelColor = kShaderChannelColor,
    kChannelTexCoord0 = kShaderChannelTexCoord0,
    kChannelTexCoord1 = kShaderChannelTexCoord1,
    kChannelTangent = kShaderChannelTangent,
    kChannelCount = kShaderChannelCount
};
static_assert(kChannelCount == 6 && kChannelTangent == 5, "six channels in a fixed order");

// The bits of channel masks, one a channel in channel order.
constexpr uint32_t kVertexBit = 1u << kChannelVertex;
constexpr uint32_t kNormalBit = 1u << kChannelNormal;
constexpr uint32_t kColorBit = 1u << kChannelColor;
constexpr uint32_t kTexCoord0Bit = 1u << kChannelTexCoord0;
constexpr uint32_t kTexCoord1Bit = 1u << kChannelTexCoord1;
constexpr uint32_t kTangentBit = 1u << kChannelTangent;

// The channel formats are the device's (kChannelFormatFloat, ...Float16,
// ...Color, ...Byte: 0-3).
enum { kChannelFormatCount = 4 };

// Bytes of one component: 4, 2, 4 (a whole colour) and 1 for the formats
// 0-3; 0 for any other value.
int GetChannelFormatSize(int format);

// IEEE 754 half precision to single precision, without branches on the value.
float HalfToFloat(uint16_t value);

// Converts `vertexCount` elements of one channel. Only Float16 -> Float and
// Byte -> Float exist (a byte is signed: v / 255 x 2 - 1); the first
// min(dimensions) components are converted and the remaining target
// components set to 0.
void ConvertVertexFormat(int vertexCount, int sourceFormat, const void* source, size_t sourceStride,
                         int sourceDimension, void* target, size_t targetStride, int targetFormat,
                         int targetDimension);

// Copies the channels of `channelMask` for the first `vertexCount` vertices
// from one layout into another: bytes unchanged where the formats agree (as
// many components as both dimensions have; a target's further components
// are set to 0), ConvertVertexFormat where they differ. Both blocks must
// hold the layouts.
void CopyChannels(int vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                  const StreamInfo* sourceStreams, const uint8_t* sourceData, const ChannelInfo* targetChannels,
                  const StreamInfo* targetStreams, uint8_t* targetData);

// The components of one element of a non-colour channel as floats, and
// back: Float as it is, Float16 through HalfToFloat (and the nearest half
// back), Byte as v / 255 x 2 - 1 (and the nearest such byte back). The mesh
// code reads and writes channels whatever their stored format through these;
// colours are 4 raw bytes and never go through them.
void ReadVertexComponents(int format, const void* element, int dimension, float* out);
void WriteVertexComponents(int format, void* element, int dimension, const float* in);
// IEEE 754 single to half precision, rounding to nearest even.
uint16_t FloatToHalf(float value);

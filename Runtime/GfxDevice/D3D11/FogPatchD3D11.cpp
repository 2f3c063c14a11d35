/*
 * Adds fog to compiled shaders by editing their token streams, and prepares shader programs for
 * loading. PatchContainerForFog locates the signatures and the program, adds a FOG element to one
 * signature, has the program rewritten to match, then rebuilds the container; its argument changes
 * only when both edits succeed. Vertex and pixel programs have to be patched as a pair, since the
 * pixel tail reads the depth that the vertex tail writes. StripPartialPrecision edits level-9
 * bytecode in place, and DecodeProgramText turns program text into bytes and a shader level.
 */
#include "Runtime/GfxDevice/D3D11/FogPatchD3D11.h"

#include <bit>
#include <cstring>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"

static_assert(std::endian::native == std::endian::little, "tokens are copied as the host's words");

namespace
{
// Both stages must use the same number: the vertex program writes o14.x and the pixel program
// reads it as v14.x.
constexpr uint32_t kFogRegister = 14;
constexpr uint32_t kOpMov = 54, kOpMad = 50, kOpMul = 56, kOpAdd = 0, kOpExp = 25, kOpRet = 62, kOpCustomData = 53;
constexpr uint32_t kOpDclInputPS = 98, kOpDclOutput = 101, kOpDclOutputSIV = 103, kOpDclTemps = 104,
                   kOpDclConstantBuffer = 89;
constexpr uint32_t kSaturate = 1u << 13;

void PutFogWord(std::vector<uint8_t>& v, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(w >> (8 * i)));
}

// Shader Model 4 declarations are 88-106; Shader Model 5 adds 143-162 and 206. The first opcode
// outside these ends the declaration block, where the patch inserts its own declarations.
bool IsDeclaration(uint32_t opcode)
{
    return (opcode >= 88 && opcode <= 106) || (opcode >= 143 && opcode <= 162) || opcode == 206;
}

// The instruction's length in tokens at `i`, or 0 when it is damaged.
uint32_t InstructionLength(const std::vector<uint32_t>& t, size_t i)
{
    const uint32_t opcode = t[i] & 0x7FF;
    // Bits 24-30 only: bit 31 is the extended flag and would spoil the length.
    uint32_t length = (t[i] >> 24) & 0x7F;
    // Custom data can outgrow seven bits, so its second token holds the length, with the two
    // leading tokens counted in.
    if (opcode == kOpCustomData)
        length = i + 1 < t.size() ? t[i + 1] : 0;
    // A zero length would stop the callers' loops from advancing, and one too long would carry
    // them past the end.
    if (length == 0 || length > t.size() - i)
        return 0;
    return length;
}

// The length counts this token and every operand token after it, so it must agree with the list it
// heads: Op(kOpMov, 5) is 0x05000036.
uint32_t Op(uint32_t opcode, uint32_t length, bool saturate = false)
{
    return opcode | (saturate ? kSaturate : 0) | length << 24;
}

// Operand tokens.
constexpr uint32_t kTempMask = 0x00100002, kOutputMask = 0x00102002, kInputMask = 0x00101002;
// Bits 4-7 choose the components written, x lowest: 1 is x, 7 is xyz. Mask(kOutputMask, 1) gives
// 0x00102012.
uint32_t Mask(uint32_t base, uint32_t mask)
{
    return base | mask << 4;
}
// Two bits per component, x lowest: 0xE4 reads xyzw in order, 0x00 repeats x four times.
uint32_t TempSwizzle(uint32_t swizzle)
{
    return 0x00100006 | swizzle << 4;
}
uint32_t TempSelect(uint32_t component)
{
    return 0x0010000A | component << 4;
}
uint32_t InputSelect(uint32_t component)
{
    return 0x0010100A | component << 4;
}
// Needs two index tokens after it, the buffer and the vector within it, where temporaries and
// inputs need one.
uint32_t CB11Select(uint32_t component)
{
    return 0x0020800A | component << 4;
}
constexpr uint32_t kCBSwizzle = 0x00208E46;
// kExtended on an operand says that one more token comes before its indices; kNegate is that token
// and negates the source. The pair adds one to the instruction's length.
constexpr uint32_t kExtended = 0x80000000u, kNegate = 0x41;

struct Chunk
{
    uint32_t fourCC;
    std::vector<uint8_t> bytes; // header included
};
} // namespace

// The new element goes after the old ones and before the names. All checks precede the first
// write, so `out` is untouched on failure. One element with a 12-byte name is 44 bytes of data and
// becomes 76: 56 for the header and two elements, 12 of old names, 4 for the new name and 4 of
// zero padding.
bool AddFogSignatureElement(const uint8_t* chunk, size_t chunkSize, bool inputSignature, std::vector<uint8_t>& out)
{
    if (chunkSize < 16)
        return false;
    const uint32_t dataSize = GetChunkDataSize(chunk);
    if (dataSize > chunkSize - 8 || dataSize < 8)
        return false;
    const uint8_t* data = chunk + 8;
    const uint32_t count = ReadDXBCWord(data);
    const uint32_t first = ReadDXBCWord(data + 4);
    // Dividing keeps a huge count from wrapping past the check, as 24 * count could.
    if (first != 8 || count > (dataSize - 8) / 24)
        return false;
    for (uint32_t e = 0; e < count; ++e)
    {
        const uint8_t* el = data + 8 + 24 * e;
        // Registers from 14 up are refused, because the new element takes 14.
        if (ReadDXBCWord(el + 16) > 13)
            return false;
        const uint32_t nameOffset = ReadDXBCWord(el);
        if (nameOffset < 8 + 24 * count || nameOffset >= dataSize)
            return false;
    }
    const uint32_t elementsEnd = 8 + 24 * count;
    const uint32_t newSize = (dataSize + 32 + 3) & ~3u;
    out.clear();
    out.reserve(8 + newSize);
    PutFogWord(out, ReadDXBCWord(chunk));
    PutFogWord(out, newSize);
    PutFogWord(out, count + 1);
    PutFogWord(out, 8);
    for (uint32_t e = 0; e < count; ++e)
    {
        const uint8_t* el = data + 8 + 24 * e;
        // Name offsets count from the start of the data, and the inserted 24-byte element pushes
        // every name back by that much.
        PutFogWord(out, ReadDXBCWord(el) + 24);
        out.insert(out.end(), el + 4, el + 24);
    }
    // The fog element, its name after the old names.
    PutFogWord(out, dataSize + 24);
    PutFogWord(out, 0);  // semantic index
    PutFogWord(out, 0);  // system value
    PutFogWord(out, 3);  // float
    PutFogWord(out, kFogRegister);
    // The low byte lists the components present, x alone. The second byte depends on direction:
    // components read for an input, components never written for an output, giving 0x101 and
    // 0xE01.
    PutFogWord(out, 0x1 | (inputSignature ? 0x1u : 0xEu) << 8);
    out.insert(out.end(), data + elementsEnd, data + dataSize);
    const char fog[4] = {'F', 'O', 'G', 0};
    out.insert(out.end(), fog, fog + 4);
    out.resize(8 + newSize, 0);
    return true;
}

// Sends the main output to a new temporary, then appends a tail that computes the fog part and
// writes the real output. The work is done on a copy and `out` is filled last, so a false return
// leaves it as it was. The vertex stage needs a valid fogMode too, though its code is the same for
// all three.
bool PatchShaderChunkForFog(const uint8_t* chunk, size_t chunkSize, FogPatchStage stage, int fogMode,
                            std::vector<uint8_t>& out)
{
    const bool pixel = stage == kFogPatchPixel;
    if (chunkSize < 16 || fogMode < 1 || fogMode > 3)
        return false;
    const uint32_t dataSize = GetChunkDataSize(chunk);
    if (dataSize > chunkSize - 8 || dataSize < 8 || dataSize % 4 != 0)
        return false;
    const uint32_t version = ReadDXBCWord(chunk + 8);
    const uint32_t length = ReadDXBCWord(chunk + 12);
    // The length includes the version and length words themselves; below 2 the body size would
    // wrap.
    if (length < 2 || length > dataSize / 4)
        return false;
    std::vector<uint32_t> body(length - 2);
    // A program of only its version and length words has no body to copy
    // (an empty vector's data may be null).
    if (!body.empty())
        std::memcpy(body.data(), chunk + 16, body.size() * 4); // little-endian words, as the host's

    // The declarations, the output to redirect and dcl_temps.
    size_t declEnd = 0;
    int target = -1;
    uint32_t targetMask = 0xF;
    long tempsAt = -1;
    while (declEnd < body.size())
    {
        const uint32_t length = InstructionLength(body, declEnd);
        if (length == 0)
            return false;
        const uint32_t opcode = body[declEnd] & 0x7FF;
        if (!IsDeclaration(opcode))
            break;
        // System value 1 is the position. The first match wins, and its write mask is kept for the
        // final copy.
        if (target < 0 && !pixel && opcode == kOpDclOutputSIV && length == 4 && body[declEnd + 3] == 1)
        {
            target = int(body[declEnd + 2]);
            targetMask = (body[declEnd + 1] >> 4) & 0xF;
        }
        if (target < 0 && pixel && opcode == kOpDclOutput && length == 3)
        {
            target = int(body[declEnd + 2]);
            targetMask = (body[declEnd + 1] >> 4) & 0xF;
        }
        if (opcode == kOpDclTemps && length == 2 && tempsAt < 0)
            tempsAt = long(declEnd);
        if (pixel && opcode == kOpDclConstantBuffer && length == 4 && body[declEnd + 2] == 11)
            return false; // constant buffer 11 is the fog's
        declEnd += length;
    }
    if (target < 0)
        return false;
    // The pixel tail needs a temporary for the colour and one for the fog factor, the vertex tail
    // only one for the position.
    const uint32_t newTemps = pixel ? 2 : 1;
    uint32_t temp = 0;
    std::vector<uint32_t> inserted;
    if (pixel)
        inserted.insert(inserted.end(), {Op(kOpDclInputPS, 3) | 2u << 11, Mask(kInputMask, 1), kFogRegister});
    else
        inserted.insert(inserted.end(), {Op(kOpDclOutput, 3), Mask(kOutputMask, 1), kFogRegister});
    // The old count is also the first free index: a pixel program with 3 temporaries now declares
    // 5, with the colour in r3 and the factor in r4. Without a declaration the new ones start at
    // r0.
    if (tempsAt >= 0)
    {
        temp = body[size_t(tempsAt) + 1];
        body[size_t(tempsAt) + 1] += newTemps;
    }
    else
        inserted.insert(inserted.end(), {Op(kOpDclTemps, 2), newTemps});
    if (pixel)
        inserted.insert(inserted.end(), {Op(kOpDclConstantBuffer, 4), kCBSwizzle, 11, 2});

    // Writes to the output go to the temporary instead.
    size_t last = body.size();
    // Operands are walked one by one because an immediate or an index can hold the same bits as an
    // output operand, and a plain search would corrupt it.
    for (size_t i = declEnd; i < body.size();)
    {
        const uint32_t length = InstructionLength(body, i);
        if (length == 0)
            return false;
        last = i;
        const size_t end = i + length;
        if ((body[i] & 0x7FF) != kOpCustomData)
        {
            size_t p = i;
            while (body[p] & kExtended) // extended opcode tokens
                if (++p >= end)
                    return false;
            ++p;
            while (p < end)
            {
                const uint32_t operand = body[p];
                size_t q = p + 1;
                bool extended = (operand & kExtended) != 0;
                while (extended && q < end)
                    extended = (body[q++] & kExtended) != 0;
                const uint32_t type = (operand >> 12) & 0xFF;
                const uint32_t dims = (operand >> 20) & 3;
                const uint32_t components = operand & 3;
                if (type == 4) // immediate 32-bit values
                {
                    q += components == 2 ? 4 : 1;
                    p = q;
                    continue;
                }
                if (type == 5)
                {
                    q += components == 2 ? 8 : 2;
                    p = q;
                    continue;
                }
                bool relative = false;
                const size_t indexAt = q;
                for (uint32_t d = 0; d < dims; ++d)
                {
                    // From bit 22 each dimension has a 3-bit index form: 0 is one token, 1 is two.
                    // Other forms involve a register, and the walk of this instruction stops
                    // there.
                    const uint32_t rep = (operand >> (22 + 3 * d)) & 7;
                    if (rep == 0)
                        q += 1;
                    else if (rep == 1)
                        q += 2;
                    else
                    {
                        relative = true;
                        break;
                    }
                }
                if (relative || q > end)
                    break;
                // Type 2 is an output. Only the type and index change, so with r3 as the temporary
                // a write to o0.xy becomes r3.xy and the instruction keeps its length.
                if (type == 2 && dims == 1 && ((operand >> 22) & 7) == 0 && body[indexAt] == uint32_t(target))
                {
                    body[p] = (operand & ~(0xFFu << 12)); // type 0: temporary
                    body[indexAt] = temp;
                }
                p = q;
            }
        }
        i = end;
    }
    // Drop a final ret; the tail ends with its own.
    size_t bodyEnd = body.size();
    // Left in place, this ret would end the program before the tail ran.
    if (last < body.size() && body[last] == Op(kOpRet, 1) && last + 1 == body.size())
        bodyEnd = last;
    std::vector<uint32_t> tail;
    const uint32_t c = temp, f = temp + 1;
    if (!pixel)
    {
        // The position goes out as the shader computed it, and its z, the clip-space depth,
        // doubles as the fog coordinate.
        tail.insert(tail.end(), {Op(kOpMov, 5), Mask(kOutputMask, targetMask), uint32_t(target), TempSwizzle(0xE4), c});
        tail.insert(tail.end(), {Op(kOpMov, 5), Mask(kOutputMask, 1), kFogRegister, TempSelect(2), c});
    }
    else
    {
        // Linear fog: the factor is saturate(depth * z + w), with z and w from the second vector
        // of buffer 11.
        if (fogMode == 1)
            tail.insert(tail.end(), {Op(kOpMad, 11, true), Mask(kTempMask, 1), f, InputSelect(0), kFogRegister,
                                     CB11Select(2), 11, 1, CB11Select(3), 11, 1});
        else
        {
            const uint32_t factor = fogMode == 2 ? 1 : 0; // density / ln 2, or its square root
            // Mode 2 yields exp2(-p) and mode 3 exp2(-p * p), p being depth times the chosen
            // constant. For p = 2 the factors are 0.25 and 0.0625.
            tail.insert(tail.end(), {Op(kOpMul, 8), Mask(kTempMask, 1), f, CB11Select(factor), 11, 1, InputSelect(0),
                                     kFogRegister});
            if (fogMode == 3)
                tail.insert(tail.end(), {Op(kOpMul, 7), Mask(kTempMask, 1), f, TempSelect(0), f, TempSelect(0), f});
            tail.insert(tail.end(), {Op(kOpExp, 6, true), Mask(kTempMask, 1), f, TempSelect(0) | kExtended, kNegate, f});
        }
        // With the next instruction this forms (c - fog) * f + fog: factor 1 keeps the shader's
        // colour, 0 gives the fog colour. For c = 0.8, fog = 0.2 and f = 0.5 the result is 0.5.
        // Mask 7 leaves alpha alone.
        tail.insert(tail.end(), {Op(kOpAdd, 9), Mask(kTempMask, 7), c, TempSwizzle(0xE4), c, kCBSwizzle | kExtended,
                                 kNegate, 11, 0});
        tail.insert(tail.end(), {Op(kOpMad, 10), Mask(kTempMask, 7), c, TempSwizzle(0xE4), c, TempSwizzle(0x00), f,
                                 kCBSwizzle, 11, 0});
        tail.insert(tail.end(), {Op(kOpMov, 5), Mask(kOutputMask, targetMask), uint32_t(target), TempSwizzle(0xE4), c});
    }
    tail.push_back(Op(kOpRet, 1));

    std::vector<uint32_t> tokens;
    tokens.reserve(2 + body.size() + inserted.size() + tail.size());
    tokens.push_back(version);
    tokens.push_back(0);
    tokens.insert(tokens.end(), body.begin(), body.begin() + long(declEnd));
    tokens.insert(tokens.end(), inserted.begin(), inserted.end());
    tokens.insert(tokens.end(), body.begin() + long(declEnd), body.begin() + long(bodyEnd));
    tokens.insert(tokens.end(), tail.begin(), tail.end());
    // This word counts tokens, itself and the version included, while the chunk header below
    // counts bytes without its own eight.
    tokens[1] = uint32_t(tokens.size());
    out.resize(8 + tokens.size() * 4);
    const uint32_t header[2] = {ReadDXBCWord(chunk), uint32_t(tokens.size() * 4)};
    std::memcpy(out.data(), header, 8);
    std::memcpy(out.data() + 8, tokens.data(), tokens.size() * 4);
    return true;
}

bool PatchContainerForFog(std::vector<uint8_t>& container, FogPatchStage stage, int fogMode)
{
    DXBCChunkList* list = ParseChunks(container.data(), container.size());
    if (list == nullptr)
        return false;
    long isgn = -1, osgn = -1, shdr = -1;
    for (size_t i = 0; i < list->chunks.size(); ++i)
    {
        const uint32_t code = ReadDXBCWord(list->chunks[i]);
        if (code == kFourCCInputSignature && isgn < 0)
            isgn = long(i);
        else if (code == kFourCCOutputSignature && osgn < 0)
            osgn = long(i);
        else if ((code == kFourCCProgram || code == MakeFourCC('S', 'H', 'E', 'X')) && shdr < 0)
            shdr = long(i);
    }
    // Both signatures must be present although one is edited: the input for a pixel program, the
    // output for a vertex program.
    bool ok = isgn >= 0 && osgn >= 0 && shdr >= 0;
    std::vector<uint8_t> signature, program;
    auto chunkSize = [&](long i) {
        return size_t(kDXBCChunkHeaderSize + GetChunkDataSize(list->chunks[size_t(i)]));
    };
    if (ok)
    {
        const long sig = stage == kFogPatchPixel ? isgn : osgn;
        ok = AddFogSignatureElement(list->chunks[size_t(sig)], chunkSize(sig), stage == kFogPatchPixel, signature) &&
             PatchShaderChunkForFog(list->chunks[size_t(shdr)], chunkSize(shdr), stage, fogMode, program);
        if (ok)
        {
            // Chunk order is kept and two pointers are replaced. They point into `signature` and
            // `program`, which must live until BuildContainer returns.
            std::vector<const uint8_t*> chunks = list->chunks;
            chunks[size_t(sig)] = signature.data();
            chunks[size_t(shdr)] = program.data();
            std::vector<uint8_t> rebuilt;
            BuildContainer(chunks.data(), chunks.size(), rebuilt);
            container.swap(rebuilt);
        }
    }
    // Every path after a successful parse comes through here; an early return added above would
    // leak the list.
    FreeChunkList(list);
    return ok;
}

// Clears the partial-precision modifier, bit 21 of a destination token, throughout the level-9
// program. A container without such a program counts as success.
bool StripPartialPrecision(std::vector<uint8_t>& container)
{
    const uint8_t* chunk = FindChunk(container.data(), container.size(), kFourCCLevel9Program);
    if (chunk == nullptr)
        return true;
    const size_t base = size_t(chunk - container.data()) + 8;
    const uint32_t dataSize = GetChunkDataSize(chunk);
    if (dataSize < 16)
        return false;
    const uint32_t programOffset = ReadDXBCWord(container.data() + base + 12);
    const size_t count = dataSize / 4;
    size_t i = programOffset / 4 + 1; // the token after the version token
    if (programOffset % 4 != 0 || i > count)
        return false;
    bool changed = false;
    while (i < count)
    {
        uint8_t* token = container.data() + base + 4 * i;
        const uint32_t first = ReadDXBCWord(token);
        if (first == 0x0000FFFF) // end
            break;
        const uint32_t opcode = first & 0xFFFF;
        const uint32_t length = (first >> 24) & 0xF;
        if (opcode == 0xFFFE) // comment: its length in bits 16-30
        {
            i += 1 + ((first >> 16) & 0x7FFF);
            continue;
        }
        if (i + 1 + length > count)
            return false;
        size_t destination = 0;
        const bool noDestination = opcode == 26 || opcode == 27 || opcode == 41 || opcode == 45 || opcode == 47 ||
                                   opcode == 48 || opcode == 81 || opcode == 96;
        // A dcl has its usage token first and its destination second; elsewhere the destination
        // directly follows the opcode.
        if (!noDestination && opcode == 31 && length == 2)
            destination = i + 2;
        else if (!noDestination && opcode != 31 && length >= 1)
            destination = i + 1;
        if (destination != 0)
        {
            uint8_t* d = container.data() + base + 4 * destination;
            const uint32_t w = ReadDXBCWord(d);
            if (w & (1u << 21))
            {
                const uint32_t cleared = w & ~(1u << 21);
                std::memcpy(d, &cleared, 4);
                changed = true;
            }
        }
        i += 1 + length;
    }
    // The checksum in bytes 4-19 covers everything from byte 20 on, and Direct3D rejects a
    // container whose checksum doesn't match.
    if (changed && container.size() >= 21)
        ComputeContainerChecksum(container.data() + 20, container.size() - 20, container.data() + 4);
    return true;
}

// Text is a stage letter, a profile name, then bytes as letter pairs, high half first, 'a' being
// 0: "ed" is 4 * 16 + 3 = 0x43. A level of 0 means that no accepted profile was found, even though
// `out` may still be filled.
void DecodeProgramText(const char* text, int featureLevelIndex, std::vector<uint8_t>& out, int& level)
{
    out.clear();
    level = 0;
    size_t skip = 0;
    const size_t n = std::strlen(text);
    auto after = [&](const char* prefix) { return n >= 1 && std::strncmp(text + 1, prefix, std::strlen(prefix)) == 0; };
    if (featureLevelIndex < 3)
    {
        if (after("s_4_0_level_9_"))
        {
            // The prefix has to be skipped since its lowercase letters would decode as data. 17 is
            // the stage letter, the 14 characters matched and two more.
            skip = 17;
            level = 3;
        }
    }
    else if (after("s_dx11"))
    {
        skip = 7;
        level = 4;
    }
    else if (after("s_4_0"))
    {
        skip = 6;
        level = 4;
    }
    else if (after("s_5_0"))
    {
        skip = 6;
        level = 5;
    }
    // Text shorter than its prefix would otherwise make n - skip wrap.
    if (skip > n)
        skip = n;
    out.reserve((n - skip) / 2);
    int high = -1;
    for (size_t i = skip; i < n; ++i)
    {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        // Line breaks, digits and other such characters are passed over, even between the two
        // letters of a pair. An unpaired last letter is dropped.
        if (ch < 'a' || ch >= 0x80)
            continue;
        if (high < 0)
            high = ch - 'a';
        else
        {
            out.push_back(uint8_t(high * 16 + (ch - 'a')));
            high = -1;
        }
    }
}

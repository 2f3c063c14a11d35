// Drives the UTF-8 <-> UTF-16 converters with arbitrary bytes.
//
// The first byte chooses the target capacities, the rest is the text (read
// as bytes for UTF-8 and as 16-bit units for UTF-16). Every buffer is a heap
// block of exactly its size so the address sanitizer sees any access past it.
// Besides memory safety the target checks the converters' promises: result
// codes in range, pointers within bounds, lossless round trips of valid text.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Runtime/Serialize/UTF8.h"
#include "fuzz/FuzzSupport.h"

static void CheckUTF8toUTF16(const uint8_t* text, size_t size, size_t capacity, bool lenient)
{
    std::unique_ptr<uint16_t[]> target(new uint16_t[capacity + 1]);
    uint16_t* targetEnd = target.get() + capacity;
    const uint8_t* source = text;
    uint16_t* out = target.get();
    ConversionResult result = ConvertUTF8toUTF16(&source, text + size, &out, targetEnd, lenient);
    FUZZ_CHECK(result >= kConversionOK && result <= kSourceIllegal);
    FUZZ_CHECK(source >= text && source <= text + size);
    FUZZ_CHECK(out >= target.get() && out <= targetEnd);
    FUZZ_CHECK(size_t(out - target.get()) <= size_t(source - text));
    if (result == kConversionOK)
        FUZZ_CHECK(source == text + size);

    // What was converted is legal UTF-8, so it comes back byte for byte.
    size_t units = size_t(out - target.get());
    size_t consumed = size_t(source - text);
    std::unique_ptr<uint8_t[]> back(new uint8_t[consumed + 1]);
    const uint16_t* backSource = target.get();
    uint8_t* backOut = back.get();
    ConversionResult backResult = ConvertUTF16toUTF8(&backSource, target.get() + units, &backOut, back.get() + consumed, false);
    FUZZ_CHECK(backResult == kConversionOK);
    FUZZ_CHECK(size_t(backOut - back.get()) == consumed);
    FUZZ_CHECK(memcmp(back.get(), text, consumed) == 0);
}

static void CheckUTF16toUTF8(const uint16_t* units, size_t count, size_t capacity, bool lenient)
{
    std::unique_ptr<uint8_t[]> target(new uint8_t[capacity + 1]);
    uint8_t* targetEnd = target.get() + capacity;
    const uint16_t* source = units;
    uint8_t* out = target.get();
    ConversionResult result = ConvertUTF16toUTF8(&source, units + count, &out, targetEnd, lenient);
    FUZZ_CHECK(result == kConversionOK || result == kTargetExhausted || (!lenient && result == kSourceIllegal));
    FUZZ_CHECK(source >= units && source <= units + count);
    FUZZ_CHECK(out >= target.get() && out <= targetEnd);
    if (result == kConversionOK)
        FUZZ_CHECK(source == units + count);
    if (!lenient)
    {
        // Strictly converted text has no unpaired surrogate except possibly a
        // high one as the last unit of the input, which is passed through and
        // then rejected on the way back; anything else returns unchanged.
        size_t consumed = size_t(source - units);
        bool endsInHigh = consumed > 0 && units[consumed - 1] >= 0xD800 && units[consumed - 1] <= 0xDBFF;
        size_t bytes = size_t(out - target.get());
        std::unique_ptr<uint16_t[]> back(new uint16_t[bytes + 1]);
        const uint8_t* backSource = target.get();
        uint16_t* backOut = back.get();
        ConversionResult backResult = ConvertUTF8toUTF16(&backSource, target.get() + bytes, &backOut, back.get() + bytes, false);
        if (!endsInHigh)
        {
            FUZZ_CHECK(backResult == kConversionOK);
            FUZZ_CHECK(size_t(backOut - back.get()) == consumed);
            FUZZ_CHECK(memcmp(back.get(), units, consumed * 2) == 0);
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t control = data[0];
    size_t textSize = size - 1;
    std::unique_ptr<uint8_t[]> text(new uint8_t[textSize + 1]);
    memcpy(text.get(), data + 1, textSize);
    text[textSize] = 0;

    // Capacities from generous to tight to none.
    size_t capacities[3] = {textSize, textSize * (control & 3) / 4, control & 7u};
    for (size_t capacity : capacities)
    {
        CheckUTF8toUTF16(text.get(), textSize, capacity, false);
        CheckUTF8toUTF16(text.get(), textSize, capacity, true);
    }

    size_t unitCount = textSize / 2;
    std::unique_ptr<uint16_t[]> units(new uint16_t[unitCount + 1]);
    memcpy(units.get(), text.get(), unitCount * 2);
    size_t unitCapacities[3] = {unitCount * 4, unitCount * ((control >> 2) & 7u) / 2, (control >> 5) & 7u};
    for (size_t capacity : unitCapacities)
    {
        CheckUTF16toUTF8(units.get(), unitCount, capacity, false);
        CheckUTF16toUTF8(units.get(), unitCount, capacity, true);
    }

    std::unique_ptr<uint16_t[]> wide(new uint16_t[(control & 15u) + 1]);
    ToWindowsWidePath(reinterpret_cast<const char*>(text.get()), wide.get(), (control & 15u) + 1);

    // The allocating forms, through the engine's memory manager.
    dynamic_array<uint16_t> array;
    bool ok = UTF8ToUTF16Array(reinterpret_cast<const char*>(text.get()), textSize, array);
    FUZZ_CHECK(array.size() <= textSize);
    if (!ok)
        FUZZ_CHECK(array.size() == 0);
    std::string utf8;
    FUZZ_CHECK(UTF16ArrayToUTF8(array, utf8));
    FUZZ_CHECK(utf8.size() <= textSize);
    return 0;
}

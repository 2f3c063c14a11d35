// UTF-8 -> UTF-16 and back on 1 MB of mixed text, against the C library's
// iconv on the same text. Throughput is reported per UTF-8 byte.
//
// The text mixes ASCII words (60% of words) with Latin, Cyrillic, CJK and
// emoji words, so every sequence length and the ASCII fast path are used.
// Argument 0: the script changes at random on every word; 1: by paragraph.

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Serialize/UTF8.h"

namespace
{
void AppendUTF8(std::vector<uint8_t>& out, uint32_t cp)
{
    if (cp < 0x80)
        out.push_back(uint8_t(cp));
    else if (cp < 0x800)
    {
        out.push_back(uint8_t(0xC0 | cp >> 6));
        out.push_back(uint8_t(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(uint8_t(0xE0 | cp >> 12));
        out.push_back(uint8_t(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(uint8_t(0xF0 | cp >> 18));
        out.push_back(uint8_t(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(uint8_t(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (cp & 0x3F)));
    }
}

// Two texts of the same script mixture: 0 switches script at random on every
// word (the hardest case for branch prediction), 1 keeps one script for a
// paragraph of about 60 words (how real text mixes languages).
std::vector<uint8_t> MakeText(int paragraphs)
{
    std::vector<uint8_t> t;
    std::mt19937 rng(42);
    const size_t kSize = 1 << 20;
    uint32_t kind = 0;
    int wordsLeft = 0;
    while (t.size() < kSize - 16)
    {
        if (!paragraphs || wordsLeft-- <= 0)
        {
            kind = rng() % 100;
            wordsLeft = 40 + int(rng() % 40);
        }
        // Within a paragraph of another script, a fifth of the words stay
        // ASCII (names, numbers, markup).
        uint32_t wordKind = paragraphs && rng() % 5 == 0 ? 0 : kind;
        int length = 2 + int(rng() % 8);
        for (int i = 0; i < length; ++i)
        {
            uint32_t cp;
            if (wordKind < 60)
                cp = 'a' + rng() % 26;            // ASCII word
            else if (wordKind < 75)
                cp = 0xC0 + rng() % 0x40;         // Latin-1 letters
            else if (wordKind < 85)
                cp = 0x410 + rng() % 0x40;        // Cyrillic
            else if (wordKind < 96)
                cp = 0x4E00 + rng() % 0x5000;     // CJK
            else
                cp = 0x1F600 + rng() % 0x50;      // emoji
            AppendUTF8(t, cp);
        }
        t.push_back(rng() % 10 == 0 ? '\n' : ' ');
    }
    return t;
}

const std::vector<uint8_t>& MixedText(int paragraphs)
{
    static std::vector<uint8_t> texts[2] = {MakeText(0), MakeText(1)};
    return texts[paragraphs ? 1 : 0];
}

const std::vector<uint16_t>& MixedTextUTF16(int paragraphs)
{
    static std::vector<uint16_t> units[2];
    std::vector<uint16_t>& u = units[paragraphs ? 1 : 0];
    if (u.empty())
    {
        const std::vector<uint8_t>& text = MixedText(paragraphs);
        u.resize(text.size());
        const uint8_t* s = text.data();
        uint16_t* t = u.data();
        ConvertUTF8toUTF16(&s, s + text.size(), &t, t + u.size(), false);
        u.resize(size_t(t - u.data()));
    }
    return u;
}

void BM_UTF8ToUTF16_Engine(benchmark::State& state)
{
    const std::vector<uint8_t>& text = MixedText(int(state.range(0)));
    std::vector<uint16_t> out(text.size());
    for (auto _ : state)
    {
        const uint8_t* s = text.data();
        uint16_t* t = out.data();
        ConversionResult r = ConvertUTF8toUTF16(&s, s + text.size(), &t, t + out.size(), true);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(t);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_UTF8ToUTF16_Iconv(benchmark::State& state)
{
    const std::vector<uint8_t>& text = MixedText(int(state.range(0)));
    std::vector<uint16_t> out(text.size());
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(text.data()));
        size_t inLeft = text.size();
        char* o = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * 2;
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_UTF16ToUTF8_Engine(benchmark::State& state)
{
    const std::vector<uint16_t>& units = MixedTextUTF16(int(state.range(0)));
    std::vector<uint8_t> out(units.size() * 4);
    for (auto _ : state)
    {
        const uint16_t* s = units.data();
        uint8_t* t = out.data();
        ConversionResult r = ConvertUTF16toUTF8(&s, s + units.size(), &t, t + out.size(), true);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(t);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedText(int(state.range(0))).size()));
}

void BM_UTF16ToUTF8_Iconv(benchmark::State& state)
{
    const std::vector<uint16_t>& units = MixedTextUTF16(int(state.range(0)));
    std::vector<uint8_t> out(units.size() * 4);
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<uint16_t*>(units.data()));
        size_t inLeft = units.size() * 2;
        char* o = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size();
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedText(int(state.range(0))).size()));
}

// The allocating form as text generation and audio use it.
void BM_UTF8ToUTF16Array(benchmark::State& state)
{
    const std::vector<uint8_t>& text = MixedText(int(state.range(0)));
    std::string utf8(text.begin(), text.end());
    for (auto _ : state)
    {
        dynamic_array<uint16_t> units;
        bool ok = UTF8ToUTF16Array(utf8, units);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
} // namespace

BENCHMARK(BM_UTF8ToUTF16_Engine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UTF8ToUTF16_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UTF16ToUTF8_Engine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UTF16ToUTF8_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UTF8ToUTF16Array)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

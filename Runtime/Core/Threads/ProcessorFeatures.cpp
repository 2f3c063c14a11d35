#include "Runtime/Core/Threads/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{
ProcessorFeatures s_Features = {};

bool Bit(uint32_t value, int bit)
{
    return (value >> bit) & 1u;
}

#if defined(__x86_64__) || defined(__i386__)
uint64_t ReadXCR0()
{
    uint32_t eax, edx;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (uint64_t(edx) << 32) | eax;
}
#endif

// The static initialiser that fills the record at start-up.
struct ProcessorFeaturesInitializer
{
    ProcessorFeaturesInitializer() { InitializeProcessorFeatures(); }
} s_Initializer;
} // namespace

const ProcessorFeatures& GetProcessorFeatures()
{
    return s_Features;
}

void DecodeProcessorFeatures(const CPUIDReadings& r, ProcessorFeatures& f)
{
    if (r.highestLeaf >= 1)
    {
        f.sse = Bit(r.leaf1EDX, 25);
        f.sse2 = Bit(r.leaf1EDX, 26);
        f.sse3 = Bit(r.leaf1ECX, 0);
        f.ssse3 = Bit(r.leaf1ECX, 9);
        f.fma = Bit(r.leaf1ECX, 12);
        f.sse41 = Bit(r.leaf1ECX, 19);
        f.sse42 = Bit(r.leaf1ECX, 20);
        f.f16c = Bit(r.leaf1ECX, 29);
        // The processor has AVX, the system uses XSAVE, and it saves both
        // the SSE and the AVX register state on a switch.
        f.avx = Bit(r.leaf1ECX, 28) && Bit(r.leaf1ECX, 27) && (r.xcr0 & 6) == 6;
        bool leaf7 = f.avx && r.highestLeaf > 6;
        f.avx2 = leaf7 && Bit(r.leaf7EBX, 5);
        f.avx512f = leaf7 && Bit(r.leaf7EBX, 16);
    }
    f.filled = true;
}

void InitializeProcessorFeatures()
{
    CPUIDReadings readings = {};
#if defined(__x86_64__) || defined(__i386__)
    uint32_t a, b, c, d;
    __cpuid(0, a, b, c, d);
    readings.highestLeaf = a;
    if (readings.highestLeaf >= 1)
    {
        __cpuid(1, a, b, c, d);
        readings.leaf1ECX = c;
        readings.leaf1EDX = d;
        // XGETBV faults unless the system has enabled it (OSXSAVE).
        if (Bit(c, 27))
            readings.xcr0 = ReadXCR0();
    }
    if (readings.highestLeaf >= 7)
    {
        __cpuid_count(7, 0, a, b, c, d);
        readings.leaf7EBX = b;
    }
#endif
    DecodeProcessorFeatures(readings, s_Features);
}

#include "Runtime/Core/Objects/ConstantString.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

// The table owns copies of its texts; the array of pointers and the copies are
// taken under the static-string label.
static const char* kConstantStringTexts[] = {"", "TextMesh"};
enum { kConstantStringTableSize = sizeof(kConstantStringTexts) / sizeof(kConstantStringTexts[0]) };
static char** s_ConstantStringTable = nullptr;

void InitializeConstantStringTable()
{
    if (s_ConstantStringTable)
        return;
    char** table = static_cast<char**>(KAVIO_MALLOC(kMemStaticString, sizeof(char*) * kConstantStringTableSize));
    for (int i = 0; i < kConstantStringTableSize; ++i)
    {
        const size_t length = std::strlen(kConstantStringTexts[i]);
        // Table texts must have bit 0 clear: allocations are 16-byte aligned.
        table[i] = static_cast<char*>(KAVIO_MALLOC(kMemStaticString, length + 1));
        std::memcpy(table[i], kConstantStringTexts[i], length + 1);
    }
    s_ConstantStringTable = table;
    GetGlobalCallbacks().constantStringTable = table;
}

void CleanupConstantStringTable()
{
    if (!s_ConstantStringTable)
        return;
    for (int i = 0; i < kConstantStringTableSize; ++i)
        KAVIO_FREE(kMemStaticString, s_ConstantStringTable[i]);
    KAVIO_FREE(kMemStaticString, s_ConstantStringTable);
    s_ConstantStringTable = nullptr;
    GetGlobalCallbacks().constantStringTable = nullptr;
}

int GetConstantStringTableSize()
{
    return kConstantStringTableSize;
}

const char* GetConstantStringTableText(int index)
{
    // Made on first use when a name is set before the start-up pass (tests, tools).
    if (!s_ConstantStringTable)
        InitializeConstantStringTable();
    return index >= 0 && index < kConstantStringTableSize ? s_ConstantStringTable[index] : nullptr;
}

static std::atomic<uint32_t>& AtomicHeader(uint32_t* header)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
                  "the header is one lock-free 32-bit word");
    return *reinterpret_cast<std::atomic<uint32_t>*>(header);
}

ConstantString::ConstantString() : m_Word(0)
{
    Init();
}

ConstantString::ConstantString(const char* text, MemoryLabel label) : m_Word(0)
{
    Assign(text, label);
}

ConstantString::ConstantString(const ConstantString& other) : m_Word(0)
{
    AssignFrom(other);
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    if (this != &other)
        AssignFrom(other);
    return *this;
}

uint32_t* ConstantString::Header() const
{
    return reinterpret_cast<uint32_t*>(m_Word - kOwnedBit - sizeof(uint32_t));
}

void ConstantString::Init()
{
    Release();
    m_Word = reinterpret_cast<uintptr_t>(GetConstantStringTableText(0));
}

void ConstantString::MakeOwnedCopy(const char* text, MemoryLabel label)
{
    const size_t length = std::strlen(text);
    char* block = static_cast<char*>(KAVIO_MALLOC(label, sizeof(uint32_t) + length + 1));
    new (block) std::atomic<uint32_t>((uint32_t(label) << kLabelShift) | 1u);
    std::memcpy(block + sizeof(uint32_t), text, length + 1);
    m_Word = reinterpret_cast<uintptr_t>(block + sizeof(uint32_t)) | kOwnedBit;
}

void ConstantString::Assign(const char* text, MemoryLabel label)
{
    Release();
    for (int i = 0; i < kConstantStringTableSize; ++i)
    {
        const char* tableText = GetConstantStringTableText(i);
        if (std::strcmp(tableText, text) == 0)
        {
            m_Word = reinterpret_cast<uintptr_t>(tableText);
            return;
        }
    }
    MakeOwnedCopy(text, label);
}

void ConstantString::AssignFrom(const ConstantString& other)
{
    // Taken before releasing: other may share this value's block.
    const uintptr_t word = other.m_Word;
    if (word & kOwnedBit)
    {
        std::atomic<uint32_t>& header = AtomicHeader(other.Header());
        uint32_t current = header.load(std::memory_order_relaxed);
        while ((current & kRefCountMask) != kMaxRefCount)
        {
            if (header.compare_exchange_weak(current, current + 1, std::memory_order_relaxed))
            {
                Release();
                m_Word = word;
                return;
            }
        }
        // Every count is taken: this holder gets a copy of its own.
        const char* text = other.c_str();
        const MemoryLabel label = MemoryLabel(current >> kLabelShift);
        if (m_Word == word)
            return; // already a holder of that very block; nothing changes
        Release();
        MakeOwnedCopy(text, label);
        return;
    }
    Release();
    m_Word = word;
}

void ConstantString::Release()
{
    if (m_Word & kOwnedBit)
    {
        uint32_t* header = Header();
        const uint32_t previous = AtomicHeader(header).fetch_sub(1, std::memory_order_acq_rel);
        if ((previous & kRefCountMask) == 1)
            KAVIO_FREE(int(previous >> kLabelShift), header);
    }
    m_Word = 0;
}

const char* ConstantString::c_str() const
{
    const char* text = reinterpret_cast<const char*>(m_Word & ~uintptr_t(kOwnedBit));
    return text ? text : "";
}

int ConstantString::GetRefCount() const
{
    return IsOwned() ? int(AtomicHeader(Header()).load(std::memory_order_relaxed) & kRefCountMask) : 0;
}

MemoryLabel ConstantString::GetBlockLabel() const
{
    return IsOwned() ? MemoryLabel(AtomicHeader(Header()).load(std::memory_order_relaxed) >> kLabelShift) : kMemDefault;
}

bool ConstantString::operator==(const char* text) const
{
    return std::strcmp(c_str(), text) == 0;
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// The table is made by the start-up callbacks; its reset makes it anew, as
// after start-up, and hands it to the module registry's global callbacks
// again after that registry's own reset.
const bool s_ConstantStringStateResetRegistered = RegisterStateReset(
    []
    {
        CleanupConstantStringTable();
        InitializeConstantStringTable();
    },
    kStateResetObjects + 1);
} // namespace

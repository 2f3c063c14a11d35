#pragma once

// ConstantString: a one-word, reference-counted name string.
//
// The word either points at one of the constant-string table's texts, which
// it does not own (bit 0 clear), or, with bit 0 set, at the text of an owned
// copy: one block from the memory manager holding a 4-byte header (bits 0-15
// reference count, bits 16-31 the memory label of the block) and then the
// text with its terminating NUL. Copying a value shares the block and counts
// one more holder; the block is freed, under its own label, when the last
// holder releases it.
//
// Threads: reference counts change atomically, so copies of one name may be
// made and released on different threads. A single ConstantString value is
// not guarded: one holder must not assign it on two threads at once.
//
// The count has 16 bits. When a copy already has 65535 holders, a further
// AssignFrom gives the new holder a copy of its own instead of letting the
// count wrap (which would free text still in use).

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class ConstantString
{
public:
    enum : uint32_t
    {
        kOwnedBit = 1,
        kRefCountMask = 0xFFFFu,
        kMaxRefCount = 0xFFFFu,
        kLabelShift = 16
    };

    // Points at the table's empty string.
    ConstantString();
    ConstantString(const char* text, MemoryLabel label);
    ConstantString(const ConstantString& other);
    ConstantString& operator=(const ConstantString& other);
    ~ConstantString() { Release(); }

    // Releases the current value, then points at the table's empty string.
    void Init();
    // Releases the current value; a text equal to a table text points at it,
    // any other text gets an owned copy under the label (count 1).
    void Assign(const char* text, MemoryLabel label);
    // Releases the current value and shares the other's.
    void AssignFrom(const ConstantString& other);
    // Drops this holder (freeing an owned copy with its last holder) and
    // leaves the word 0: null, not the empty string.
    void Release();

    // The text; "" while the word is null (after Release).
    const char* c_str() const;
    bool IsOwned() const { return (m_Word & kOwnedBit) != 0; }
    uintptr_t GetWord() const { return m_Word; }
    // Reference count and label of an owned copy; 0 for a table text.
    int GetRefCount() const;
    MemoryLabel GetBlockLabel() const;

    bool operator==(const char* text) const;

private:
    uint32_t* Header() const;
    void MakeOwnedCopy(const char* text, MemoryLabel label);

    uintptr_t m_Word;
};
static_assert(sizeof(ConstantString) == sizeof(void*), "ConstantString is one word");

// The constant-string table: "" and "TextMesh", in that order (start-up
// callback 8 and its clean-up). Texts in the table are shared, never copied.
void InitializeConstantStringTable();
void CleanupConstantStringTable();
int GetConstantStringTableSize();
const char* GetConstantStringTableText(int index);

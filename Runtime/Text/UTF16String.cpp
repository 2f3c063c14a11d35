/*
 * Manages a UTF-16 buffer that is either owned or borrowed, with one flag deciding whether Release
 * frees it. Assign converts from UTF-8 and CopyFrom duplicates characters, both into owned memory,
 * while Borrow only stores the pointer.
 */
#include "Runtime/Text/UTF16String.h"

#include <climits>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Serialize/UTF8.h"

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        // Assigning from a borrower borrows the same characters, while the copy constructor always
        // duplicates them.
        if (other.m_Owns || !other.m_Text)
            CopyFrom(other);
        else
        {
            Release();
            m_Text = other.m_Text;
            m_Length = other.m_Length;
        }
    }
    return *this;
}

UTF16String UTF16String::Borrow(const uint16_t* text, int length)
{
    UTF16String borrowed;
    borrowed.m_Text = const_cast<uint16_t*>(text);
    borrowed.m_Length = text ? length : 0;
    return borrowed;
}

void UTF16String::Release()
{
    if (m_Owns)
        KAVIO_FREE(kMemUTF16String, m_Text);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::Assign(const char* utf8, size_t byteCount)
{
    Release();
    // Checked after Release, so refused input leaves the string empty, not with its old text.
    if (!utf8 || byteCount == 0 || byteCount > size_t(INT_MAX))
        return;
    // One unit per byte always suffices.
    m_Text = static_cast<uint16_t*>(KAVIO_MALLOC(kMemUTF16String, byteCount * sizeof(uint16_t)));
    m_Owns = true;
    int units = 0;
    if (!UTF8ToUTF16Buffer(utf8, int(byteCount), m_Text, &units))
        units = 0;
    // After a failed conversion the length is 0 but the buffer stays owned, and the next Release
    // frees it.
    m_Length = units;
}

void UTF16String::CopyFrom(const uint16_t* text, int length)
{
    uint16_t* copy = nullptr;
    if (text && length > 0)
    {
        copy = static_cast<uint16_t*>(KAVIO_MALLOC(kMemUTF16String, size_t(length) * sizeof(uint16_t)));
        std::memcpy(copy, text, size_t(length) * sizeof(uint16_t));
    }
    // Released only after the copy, so `text` may point into this string's own buffer.
    Release();
    m_Text = copy;
    m_Length = copy ? length : 0;
    m_Owns = copy != nullptr;
}

bool UTF16String::operator==(const UTF16String& other) const
{
    // Empty strings may hold null pointers, so memcmp is skipped for them.
    return m_Length == other.m_Length &&
           (m_Length == 0 || std::memcmp(m_Text, other.m_Text, size_t(m_Length) * sizeof(uint16_t)) == 0);
}

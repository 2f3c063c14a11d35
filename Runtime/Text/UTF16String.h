#pragma once

// UTF16String: 16-bit characters and their count, owning them (allocated on
// the UTF16String label) or borrowing someone else's (a managed string's, a
// caller's buffer), which must then outlive it. Text is converted from UTF-8
// once per request; malformed UTF-8 gives an empty string.
//
// Plain value type; any thread.

#include <cstdint>
#include <string>

class UTF16String
{
public:
    UTF16String() = default;
    // An owned copy of the UTF-8 text.
    explicit UTF16String(const std::string& utf8) { Assign(utf8.data(), utf8.size()); }
    UTF16String(const char* utf8, size_t byteCount) { Assign(utf8, byteCount); }
    UTF16String(const UTF16String& other) { CopyFrom(other); }
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String() { Release(); }

    // Borrows the characters: nothing is copied.
    static UTF16String Borrow(const uint16_t* text, int length);
    void Assign(const char* utf8, size_t byteCount);
    // An owned copy of `length` characters.
    void CopyFrom(const uint16_t* text, int length);

    const uint16_t* GetText() const { return m_Text; }
    int GetLength() const { return m_Length; }
    bool OwnsMemory() const { return m_Owns; }
    bool operator==(const UTF16String& other) const;
    bool operator!=(const UTF16String& other) const { return !(*this == other); }

private:
    void CopyFrom(const UTF16String& other) { CopyFrom(other.m_Text, other.m_Length); }
    void Release();

    uint16_t* m_Text = nullptr;
    int m_Length = 0;
    bool m_Owns = false;
};

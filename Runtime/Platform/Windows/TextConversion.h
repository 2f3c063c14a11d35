#pragma once

// The boundary between the engine's UTF-8 text and the Windows layer's wide
// text, the message-template formatter and the clipboard. Paths keep the
// engine's '/' separators inward ('\' turned into '/').
//
// Any thread, except the clipboard (main thread).

#include <string>

// Converts a zero-terminated UTF-8 text; out[0] is 0 on failure. Returns the
// units written (0 on failure).
int Utf8ToWideBuffer(const char* utf8, wchar_t* out, int capacity);
// byteCount 0 or a failed size query leave out empty.
void Utf8ToWide(const char* utf8, int byteCount, std::wstring& out);
void WideToMultiByte(const wchar_t* wide, int unitCount, std::string& out, int codePage);
void WideToUtf8(const wchar_t* wide, std::string& out);
// WideToUtf8, then every '\' becomes '/'.
void WideToUtf8Path(const wchar_t* wide, std::string& out);
void ConvertBackslashesToSlashes(std::string& path);

// Expands a message template with numbered inserts ("%1!s! (%2!u!)") from
// the arguments that follow: strings for "!s!" and unsigned ints otherwise.
void FormatInsertString(std::string& out, const char* messageTemplate, ...);

void SetClipboardText(const std::string& utf8);
std::string GetClipboardText();

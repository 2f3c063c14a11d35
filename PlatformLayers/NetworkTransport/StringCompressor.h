#pragma once

// The string coder of network messages: text as a Huffman code over bytes,
// with a fixed table that favours the letters, digits and punctuation of
// names and sentences. The encoded form is a uint32 count of code bits, then
// the code bits. Both sides build the same canonical code from the same
// weights, once per process; any thread after that.

#include <cstddef>
#include <string>

#include "PlatformLayers/NetworkTransport/BitStream.h"

namespace NetworkTransport
{
// Engine texts are cut to this many bytes.
const size_t kDefaultStringLimit = 4096;

// Writes at most `maxBytes` bytes of text (a longer text is cut, never inside
// a UTF-8 sequence).
void EncodeString(const std::string& text, size_t maxBytes, BitStream& out);

// Reads a text. False, with `text` emptied and the read position where it
// was, when the bits are short, the code is broken or the text would pass
// `maxBytes`.
bool DecodeString(std::string& text, size_t maxBytes, BitStream& in);

// The text cut to at most `maxBytes` bytes on a character boundary.
std::string CutToByteLimit(const std::string& text, size_t maxBytes);
} // namespace NetworkTransport

#pragma once

// The player's check of a managed assembly's file before the scripting
// runtime reads it. The runtime's metadata reader trusts the file: a string,
// blob or table index past its heap or table, a stream past the metadata or a
// method body past its section makes it read outside the image and abort the
// process. A damaged disk or download changes such bytes; the check refuses
// the file instead, and the caller goes on as for an assembly that cannot be
// loaded.
//
// What is checked, against the file's size and the structures' own sizes:
// the DOS and PE headers, the section table, the CLI header, the metadata
// root and its stream headers, the table stream's header, row counts and
// table sizes, every index of every table row (heap indices inside their
// heap, blob and user-string entries whose lengths fit, row indices at most
// the row count, coded indices of a valid tag), the signature blobs' types,
// and every method body's header, code and extra sections.
//
// Thread-safe: a pure function of the bytes.

#include <cstddef>
#include <cstdint>
#include <string>

// True when the image is sound; otherwise false with a short reason (for the
// log) in `problem`.
bool CheckManagedImage(const uint8_t* data, size_t size, std::string* problem = nullptr);

#pragma once

// The name hash of the animation system: the reflected CRC-32 (polynomial
// 0x04C11DB7 bit-reversed, register preset to all ones, complemented at the
// end; the value zlib computes) over a text's bytes up to its terminating
// zero. The empty text hashes to 0. Transform paths, attributes, controller
// parameters and states, skeleton node ids and the value ids of the
// evaluation runtime are all named by it; scripts reach it as
// "Animator.StringToHash".
//
// Path hashes are built step by step from a running state (AppendPathHash):
// the root's state is the preset 0xFFFFFFFF and its path hash 0; a child
// continues its parent's state with "/" (unless the parent is the root) and
// its own name, so a descendant's path hash is CRC32OfString of the names
// below the root joined by "/". Field attribute hashes do the same over the
// field names of a type-tree path with ".".
//
// Pure functions over constant tables; any thread.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kCRC32InitialState = 0xFFFFFFFFu;

uint32_t CRC32OfString(const char* text);
uint32_t CRC32OfBytes(const void* data, size_t length);

// The running state after `length` more bytes, and the hash of a state.
uint32_t CRC32Append(uint32_t state, const void* data, size_t length);
inline uint32_t CRC32Finish(uint32_t state)
{
    return ~state;
}

// One step of a hierarchical name hash: the child's state from its parent's.
// The path hash of the child is CRC32Finish(child state).
uint32_t AppendPathHash(uint32_t parentState, const char* name);
uint32_t AppendFieldHash(uint32_t parentState, const char* name);

/*
 * Carves one caller-supplied range into blocks and finds a fitting free one through two bitmap
 * lookups instead of a list search. Malloc rounds the request, takes the head of a suitable list,
 * gives any large enough surplus back and marks the block used; Free merges a block with its free
 * neighbours before listing it again. Bitmaps, list heads and the flag bits in neighbouring size
 * words describe the same state, so a listed block must leave its list before its size changes.
 */
#include "Runtime/Core/Memory/TlsfHeap.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Layout of a block (all sizes multiples of 8):
//
//   [prev_phys][size|flags][ payload ............ ]
//               ^ header   ^ user pointer = block + 16
//
// prev_phys is only valid while the physically previous block is free, so it
// lives in the last word of that block's payload: the per-block overhead is the
// size word alone. A free block keeps its free-list links in its payload.
// Bit 0 of the size word = this block is free; bit 1 = the previous block is.
// A zero-sized used sentinel ends the pool.

namespace tlsf
{
namespace
{
const int kAlignLog2 = 3;
const size_t kAlign = size_t(1) << kAlignLog2;
const int kSlLog2 = 5;
const int kSlCount = 1 << kSlLog2;
const int kFlShift = kSlLog2 + kAlignLog2;
const int kFlMax = 30;
const int kFlCount = kFlMax - kFlShift + 1;
const size_t kSmallBlock = size_t(1) << kFlShift;

const size_t kFreeBit = 1;
const size_t kPrevFreeBit = 2;

struct Block
{
    Block* prevPhys;
    size_t size;
    Block* nextFree;
    Block* prevFree;
};

const size_t kOverhead = sizeof(size_t);
const size_t kStartOffset = offsetof(Block, size) + sizeof(size_t);
// Equals 24: the payload of a free block must hold its two links plus, in its last word, the next
// block's prevPhys.
const size_t kBlockMin = sizeof(Block) - sizeof(Block*);
const size_t kBlockMax = size_t(1) << kFlMax;

struct Control
{
    // Ends each list in place of null, so linking and unlinking can write through a neighbour
    // without testing for one.
    Block nullBlock;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlCount];
    Block* blocks[kFlCount][kSlCount];
};

const size_t kControlSize = (sizeof(Control) + kAlign - 1) & ~(kAlign - 1);

inline int Fls(size_t v) { return v ? 63 - __builtin_clzll(v) : -1; }
inline int Ffs(uint32_t v) { return v ? __builtin_ctz(v) : -1; }

// The size word is read and written as a relaxed atomic (plain moves on
// x86): the owner of a used block may read its size without the heap's lock
// (BlockSize) while a neighbour's free under the lock flips its flag bits.
inline size_t LoadWord(const Block* b) { return __atomic_load_n(&b->size, __ATOMIC_RELAXED); }
inline void StoreWord(Block* b, size_t v) { __atomic_store_n(&b->size, v, __ATOMIC_RELAXED); }
inline size_t SizeOf(const Block* b) { return LoadWord(b) & ~(kFreeBit | kPrevFreeBit); }
// Keeps the flag bits already in the word, so a word holding old payload must be zeroed first.
// Load and store are separate steps, so writers must still exclude each other.
inline void SetSize(Block* b, size_t s) { StoreWord(b, s | (LoadWord(b) & (kFreeBit | kPrevFreeBit))); }
inline bool IsLast(const Block* b) { return SizeOf(b) == 0; }
inline bool IsFree(const Block* b) { return (LoadWord(b) & kFreeBit) != 0; }
inline void SetFree(Block* b) { StoreWord(b, LoadWord(b) | kFreeBit); }
inline void SetUsed(Block* b) { StoreWord(b, LoadWord(b) & ~kFreeBit); }
inline bool IsPrevFree(const Block* b) { return (LoadWord(b) & kPrevFreeBit) != 0; }
inline void SetPrevFree(Block* b) { StoreWord(b, LoadWord(b) | kPrevFreeBit); }
inline void SetPrevUsed(Block* b) { StoreWord(b, LoadWord(b) & ~kPrevFreeBit); }

inline Block* FromPtr(const void* p) { return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kStartOffset); }
inline void* ToPtr(const Block* b) { return const_cast<char*>(reinterpret_cast<const char*>(b)) + kStartOffset; }
inline Block* Offset(const void* p, ptrdiff_t off) { return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) + off); }

// Subtracts a word because a block begins with prevPhys, which overlaps the last 8 bytes of b's
// payload. Must not be called on the sentinel, whose size is 0.
inline Block* Next(const Block* b) { return Offset(ToPtr(b), ptrdiff_t(SizeOf(b) - kOverhead)); }
inline Block* LinkNext(Block* b)
{
    Block* n = Next(b);
    n->prevPhys = b;
    return n;
}
inline void MarkFree(Block* b)
{
    Block* n = LinkNext(b);
    SetPrevFree(n);
    SetFree(b);
}
inline void MarkUsed(Block* b)
{
    Block* n = Next(b);
    SetPrevUsed(n);
    SetUsed(b);
}

inline size_t AlignUp(size_t x) { return (x + kAlign - 1) & ~(kAlign - 1); }
inline size_t AlignDown(size_t x) { return x & ~(kAlign - 1); }

inline size_t AdjustRequest(size_t size)
{
    // Tested before AlignUp so that rounding cannot wrap. 0 means refused, which LocateFree turns
    // into null; otherwise 1 becomes 24 and 25 becomes 32.
    if (size == 0 || size > kBlockMax)
        return 0;
    size_t a = AlignUp(size);
    if (a >= kBlockMax)
        return 0;
    return a < kBlockMin ? kBlockMin : a;
}

inline void MappingInsert(size_t size, int* fl, int* sl)
{
    if (size < kSmallBlock)
    {
        *fl = 0;
        *sl = int(size / (kSmallBlock / kSlCount));
    }
    else
    {
        // For 1000, f is 9 and 1000 >> 4 is 62; the XOR drops the leading bit, giving sl = 30 and
        // fl = 2, the class of sizes 992 to 1007.
        int f = Fls(size);
        *sl = int(size >> (f - kSlLog2)) ^ (1 << kSlLog2);
        *fl = f - (kFlShift - 1);
    }
}

// Rounds up to the next class so that any block found is large enough.
inline void MappingSearch(size_t size, int* fl, int* sl)
{
    // For 1000 this adds 15, and 1015 maps to sl = 31, whose smallest block is 1008; unrounded,
    // the search could return 992 bytes. Small requests are multiples of 8 with a class each, so
    // they need no rounding.
    if (size >= kSmallBlock)
        size += (size_t(1) << (Fls(size) - kSlLog2)) - 1;
    MappingInsert(size, fl, sl);
}

Block* SearchSuitable(Control* c, int* fl, int* sl)
{
    int f = *fl;
    // Rounding up can carry a request just below 2^30 to fl = 23, one past the last row.
    if (f >= kFlCount)
        return nullptr;
    uint32_t slMap = c->slBitmap[f] & (~0u << *sl);
    if (!slMap)
    {
        // Any block in a higher row is large enough, and the lowest set bits pick the smallest
        // such class. The class goes back through fl and sl because RemoveFree needs the list the
        // block was found in.
        uint32_t flMap = (f + 1 >= 32) ? 0 : (c->flBitmap & (~0u << (f + 1)));
        if (!flMap)
            return nullptr;
        f = Ffs(flMap);
        *fl = f;
        slMap = c->slBitmap[f];
    }
    int s = Ffs(slMap);
    *sl = s;
    return c->blocks[f][s];
}

void RemoveFree(Control* c, Block* b, int fl, int sl)
{
    Block* prev = b->prevFree;
    Block* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    // Only removing the head can empty a list, so the bitmaps need no change otherwise.
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == &c->nullBlock)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (!c->slBitmap[fl])
                c->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFree(Control* c, Block* b, int fl, int sl)
{
    Block* cur = c->blocks[fl][sl];
    b->nextFree = cur;
    b->prevFree = &c->nullBlock;
    cur->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= (1u << fl);
    c->slBitmap[fl] |= (1u << sl);
}

void Remove(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    RemoveFree(c, b, fl, sl);
}

void Insert(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    InsertFree(c, b, fl, sl);
}

// The remainder needs a size word and at least 24 bytes of payload, 32 in all; a smaller surplus
// stays in the block.
inline bool CanSplit(const Block* b, size_t size) { return SizeOf(b) >= sizeof(Block) + size; }

// Splits b at size; returns the remainder (marked free, not yet in a list).
Block* Split(Block* b, size_t size)
{
    Block* rest = Offset(ToPtr(b), ptrdiff_t(size - kOverhead));
    size_t restSize = SizeOf(b) - (size + kOverhead);
    // Old payload lies here, and SetSize would keep its low bits as flags.
    StoreWord(rest, 0);
    SetSize(rest, restSize);
    SetSize(b, size);
    MarkFree(rest);
    return rest;
}

Block* Absorb(Block* prev, Block* b)
{
    // Sizes are multiples of 8, so the sum leaves prev's flags alone. The absorbed size word
    // becomes payload: 104 and 200 join to 312.
    StoreWord(prev, LoadWord(prev) + SizeOf(b) + kOverhead);
    LinkNext(prev);
    return prev;
}

Block* MergePrev(Control* c, Block* b)
{
    if (IsPrevFree(b))
    {
        Block* prev = b->prevPhys;
        Remove(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

Block* MergeNext(Control* c, Block* b)
{
    Block* next = Next(b);
    if (IsFree(next))
    {
        Remove(c, next);
        b = Absorb(b, next);
    }
    return b;
}

void TrimFree(Control* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        Block* rest = Split(b, size);
        // b is still free at this point, so the remainder must record that; MarkUsed clears the
        // flag afterwards.
        LinkNext(b);
        SetPrevFree(rest);
        Insert(c, rest);
    }
}

void TrimUsed(Control* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        Block* rest = Split(b, size);
        SetPrevUsed(rest);
        // The block behind a shrinking one may already be free; without this merge two free blocks
        // would lie side by side.
        rest = MergeNext(c, rest);
        Insert(c, rest);
    }
}

Block* LocateFree(Control* c, size_t size)
{
    int fl = 0, sl = 0;
    if (!size)
        return nullptr;
    MappingSearch(size, &fl, &sl);
    Block* b = SearchSuitable(c, &fl, &sl);
    if (b && b != &c->nullBlock)
    {
        RemoveFree(c, b, fl, sl);
        return b;
    }
    return nullptr;
}

void* PrepareUsed(Control* c, Block* b, size_t size)
{
    if (!b)
        return nullptr;
    // Trimming comes first because MarkUsed clears the previous-free flag of whatever follows b,
    // which must be the remainder.
    TrimFree(c, b, size);
    MarkUsed(b);
    return ToPtr(b);
}
} // namespace

size_t MinimumPoolBytes() { return kControlSize + 2 * kOverhead + kBlockMin; }
size_t MaximumPoolBytes() { return kControlSize + 2 * kOverhead + kBlockMax - kAlign; }

Heap Create(void* memory, size_t bytes)
{
    if (bytes < MinimumPoolBytes() || bytes > MaximumPoolBytes() || (reinterpret_cast<uintptr_t>(memory) & (kAlign - 1)))
    {
        printf("tlsf_create: Pool size must be between %u and %u bytes.\n", unsigned(MinimumPoolBytes()), unsigned(MaximumPoolBytes()));
        return nullptr;
    }
    Control* c = static_cast<Control*>(memory);
    c->nullBlock.nextFree = &c->nullBlock;
    c->nullBlock.prevFree = &c->nullBlock;
    c->flBitmap = 0;
    for (int i = 0; i < kFlCount; ++i)
    {
        c->slBitmap[i] = 0;
        for (int j = 0; j < kSlCount; ++j)
            c->blocks[i][j] = &c->nullBlock;
    }

    char* pool = static_cast<char*>(memory) + kControlSize;
    size_t poolBytes = AlignDown(bytes - kControlSize - 2 * kOverhead);
    // The first block's prevPhys word overlaps the end of the control area; it
    // is never read because the first block has no previous block.
    Block* b = Offset(pool, -ptrdiff_t(kOverhead));
    StoreWord(b, 0);
    SetSize(b, poolBytes);
    SetFree(b);
    SetPrevUsed(b);
    Insert(c, b);
    // Placed by b's size, so b must be sized first. The sentinel has room only for prevPhys and
    // its size word, so it must never enter a free list.
    Block* sentinel = LinkNext(b);
    StoreWord(sentinel, 0);
    SetUsed(sentinel);
    SetPrevFree(sentinel);
    return c;
}

void* Malloc(Heap heap, size_t size)
{
    Control* c = static_cast<Control*>(heap);
    size_t adjusted = AdjustRequest(size);
    return PrepareUsed(c, LocateFree(c, adjusted), adjusted);
}

void Free(Heap heap, void* ptr)
{
    if (!ptr)
        return;
    Control* c = static_cast<Control*>(heap);
    Block* b = FromPtr(ptr);
    MarkFree(b);
    // May return an earlier address, the start of the merged block, which the following steps must
    // use. Insert comes last because the class depends on the final size.
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    Insert(c, b);
}

void* Realloc(Heap heap, void* ptr, size_t size)
{
    Control* c = static_cast<Control*>(heap);
    if (ptr && size == 0)
    {
        Free(heap, ptr);
        return nullptr;
    }
    if (!ptr)
        return Malloc(heap, size);

    Block* b = FromPtr(ptr);
    Block* next = Next(b);
    size_t cur = SizeOf(b);
    size_t combined = cur + SizeOf(next) + kOverhead;
    size_t adjusted = AdjustRequest(size);
    if (adjusted == 0)
        return nullptr;
    if (adjusted > cur && (!IsFree(next) || adjusted > combined))
    {
        void* fresh = Malloc(heap, size);
        if (fresh)
        {
            // Must precede Free, which writes list links into the old payload.
            std::memcpy(fresh, ptr, cur < size ? cur : size);
            Free(heap, ptr);
        }
        return fresh;
    }
    if (adjusted > cur)
    {
        // The merge extends b upwards, so its address stands and the result can be ignored. The
        // block after the absorbed one still has its previous-free flag set until MarkUsed clears
        // it.
        MergeNext(c, b);
        MarkUsed(b);
    }
    // Serves shrinking as well as growth: a block merged to 312 bytes for a request of 200 is
    // split again, while one for 304 keeps all 312.
    TrimUsed(c, b, adjusted);
    return ptr;
}


void Walk(Heap heap, Walker walker, void* user)
{
    char* pool = static_cast<char*>(heap) + kControlSize;
    Block* b = Offset(pool, -ptrdiff_t(kOverhead));
    while (b && !IsLast(b))
    {
        // Blocks come in address order. The step onwards reads b's size after the callback, so a
        // walker must not allocate or free in this heap.
        if (walker)
            walker(ToPtr(b), SizeOf(b), !IsFree(b), user);
        b = Next(b);
    }
}

int Check(Heap heap)
{
    Control* c = static_cast<Control*>(heap);
    int status = 0;
    for (int i = 0; i < kFlCount; ++i)
    {
        for (int j = 0; j < kSlCount; ++j)
        {
            bool flBit = (c->flBitmap & (1u << i)) != 0;
            bool slBit = (c->slBitmap[i] & (1u << j)) != 0;
            Block* b = c->blocks[i][j];
            if (!slBit)
                status += (b != &c->nullBlock);
            else
                status += !flBit;
            for (; b != &c->nullBlock; b = b->nextFree)
            {
                int fl, sl;
                status += !IsFree(b);
                status += IsPrevFree(b); // free neighbours are always merged
                status += IsFree(Next(b)); // likewise
                status += !IsPrevFree(Next(b));
                status += SizeOf(b) < kBlockMin;
                // Catches a listed block whose size has moved to another class, which Remove would
                // then unlink from the wrong list.
                MappingInsert(SizeOf(b), &fl, &sl);
                status += (fl != i || sl != j);
            }
        }
    }
    return status;
}
} // namespace tlsf

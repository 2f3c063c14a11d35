#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Memory/MemoryMacros.h"

// The engine's growable array of plain elements.
//
// Contract:
// - Elements are plain data: the block grows with a reallocation and elements
//   move as raw bytes, so T must be trivially copyable.
// - The array carries the memory label its block is allocated and freed under.
// - Bit 31 of the capacity marks a block the array does not own (a view of
//   foreign memory set up by AssignExternal / assign_external). Such a block is
//   never freed nor reallocated; the first growth copies the elements into a
//   new owned block and leaves the foreign memory untouched.
// - push_back/emplace_back double the capacity; reserve, resize and insert
//   grow to exactly what is needed.
// - A growth that cannot be had (the allocation failed after the memory
//   manager's out-of-memory report, or more elements than the capacity field
//   or the address space can count, refused before allocating): the try_
//   forms leave the array as it was and answer false, for callers that take
//   their counts from scripts or data. The plain forms never hand a failure
//   to their caller (callers write the new elements at once): the process
//   ends after the memory manager's report instead of writing through a null
//   or too small block.
// - Not thread-safe; one owner at a time.
template <typename T>
class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array holds plain data moved as raw bytes");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    static const uint32_t kNotOwnedBit = 0x80000000u;
    static const uint32_t kCapacityMask = 0x7FFFFFFFu;

    explicit dynamic_array(MemoryLabel label = kMemDynamicArray) : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}

    dynamic_array(size_t count, MemoryLabel label) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : dynamic_array(label)
    {
        resize_initialized(count, value);
    }
    dynamic_array(std::initializer_list<T> values, MemoryLabel label = kMemDynamicArray) : dynamic_array(label)
    {
        assign(values.begin(), values.end());
    }
    // `dynamic_array<int> a{kMemX}` would otherwise pick the list form and
    // make one element holding the label's number: refused, write the label
    // in parentheses.
    template <class L, std::enable_if_t<std::is_same_v<L, MemoryLabel> && !std::is_same_v<T, MemoryLabel>, int> = 0>
    dynamic_array(std::initializer_list<L>) = delete;

    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label) { assign(other.begin(), other.end()); }
    dynamic_array(const dynamic_array& other, MemoryLabel label) : dynamic_array(label) { assign(other.begin(), other.end()); }

    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }

    ~dynamic_array() { deallocate(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            deallocate();
            m_data = other.m_data;
            m_label = other.m_label;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_capacity = 0;
        }
        return *this;
    }

    // --- capacity ----------------------------------------------------------

    // Ensures capacity >= n. A foreign block is copied into a new owned block
    // of exactly n elements; an owned block is reallocated to n elements.
    void reserve(size_t n)
    {
        if (!try_reserve(n))
            GrowthFailed();
    }

    // The same; false when that cannot be had: the array is left as it was.
    bool try_reserve(size_t n)
    {
        if (capacity() >= n)
            return true;
        if (n > kCapacityMask || n > ~size_t(0) / sizeof(T))
        {
            ReportUncountableElements(n);
            return false;
        }
        if (!owns_data())
        {
            T* fresh = static_cast<T*>(AllocateWithLabel(n * sizeof(T), kAlignment, m_label, kAllocateOptionNone, "", __LINE__));
            if (!fresh)
                return false;
            if (m_size)
                std::memcpy(static_cast<void*>(fresh), m_data, m_size * sizeof(T));
            m_data = fresh;
        }
        else
        {
            // A failed reallocation keeps the old block.
            T* grown = static_cast<T*>(ReallocateWithLabel(m_data, n * sizeof(T), kAlignment, m_label, kAllocateOptionNone, "", __LINE__));
            if (!grown)
                return false;
            m_data = grown;
        }
        m_capacity = uint32_t(n);
        return true;
    }

    // Shrinks an owned block to the element count (a foreign view stays as is).
    void shrink_to_fit()
    {
        if (!owns_data() || m_size == m_capacity)
            return;
        if (m_size == 0)
        {
            FreeAndClear();
            return;
        }
        m_data = static_cast<T*>(ReallocateWithLabel(m_data, m_size * sizeof(T), kAlignment, m_label, kAllocateOptionNone, "", __LINE__));
        m_capacity = m_size;
    }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity & kCapacityMask; }
    bool empty() const { return m_size == 0; }
    bool owns_data() const { return (m_capacity & kNotOwnedBit) == 0; }
    MemoryLabel get_memory_label() const { return m_label; }
    // Only while nothing is allocated: the label must match the block's.
    void set_memory_label(MemoryLabel label)
    {
        if (m_data == nullptr || !owns_data())
            m_label = label;
    }

    // --- element access ----------------------------------------------------

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    // --- modifiers ---------------------------------------------------------

    void push_back(const T& value)
    {
        // Copy first: value may live inside the block that is about to move.
        T copy = value;
        grow_for_one();
        m_data[m_size - 1] = copy;
    }

    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        T made(std::forward<Args>(args)...);
        grow_for_one();
        m_data[m_size - 1] = made;
        return m_data[m_size - 1];
    }

    // Appends one element left uninitialised and returns it.
    T& push_back()
    {
        grow_for_one();
        return m_data[m_size - 1];
    }

    void pop_back()
    {
        if (m_size)
            --m_size;
    }

    // Grows or shrinks the element count; new elements are not initialised.
    void resize_uninitialized(size_t n)
    {
        if (n > capacity())
            reserve(n);
        m_size = uint32_t(n);
    }

    // The same; false (nothing changed) when the growth cannot be had.
    bool try_resize_uninitialized(size_t n)
    {
        if (n > capacity() && !try_reserve(n))
            return false;
        m_size = uint32_t(n);
        return true;
    }

    // Grows or shrinks the element count; new elements are copies of value.
    void resize_initialized(size_t n, const T& value = T())
    {
        if (!try_resize_initialized(n, value))
            GrowthFailed();
    }

    // The same; false (nothing changed) when the growth cannot be had.
    bool try_resize_initialized(size_t n, const T& value = T())
    {
        T copy = value;
        size_t old = m_size;
        if (!try_resize_uninitialized(n))
            return false;
        for (size_t i = old; i < n; ++i)
            new (static_cast<void*>(m_data + i)) T(copy);
        return true;
    }

    // Like resize_initialized, the std::vector spelling.
    void resize(size_t n, const T& value = T()) { resize_initialized(n, value); }

    // Inserts [first, last) before position; reserves exactly the new size.
    // Returns the first inserted element.
    T* insert(const T* position, const T* first, const T* last)
    {
        size_t k = size_t(last - first);
        size_t index = size_t(position - m_data);
        if (k == 0)
            return m_data + index;
        // The source may be part of this array: copy it aside when growth
        // or the tail move could disturb it.
        bool aliases = m_data && first < m_data + capacity() && last > m_data;
        if (aliases)
        {
            dynamic_array<T> temp(m_label);
            temp.assign(first, last);
            return insert(m_data + index, temp.begin(), temp.end());
        }
        size_t tail = m_size - index;
        size_t newSize = m_size + k;
        if (newSize > capacity())
            reserve(newSize);
        m_size = uint32_t(newSize);
        T* at = m_data + index;
        if (tail)
            std::memmove(static_cast<void*>(at + k), at, tail * sizeof(T));
        std::memcpy(static_cast<void*>(at), first, k * sizeof(T));
        return at;
    }

    T* insert(const T* position, const T& value)
    {
        T copy = value;
        return insert(position, &copy, &copy + 1);
    }

    T* insert(const T* position, size_t count, const T& value)
    {
        T copy = value;
        size_t index = size_t(position - m_data);
        if (count == 0)
            return m_data + index;
        size_t tail = m_size - index;
        size_t newSize = m_size + count;
        if (newSize > capacity())
            reserve(newSize);
        m_size = uint32_t(newSize);
        T* at = m_data + index;
        if (tail)
            std::memmove(static_cast<void*>(at + count), at, tail * sizeof(T));
        for (size_t i = 0; i < count; ++i)
            at[i] = copy;
        return at;
    }

    // Removes [first, last); returns the element now at first.
    T* erase(const T* first, const T* last)
    {
        size_t index = size_t(first - m_data);
        size_t k = size_t(last - first);
        if (k == 0)
            return m_data + index;
        ensure_owned();
        T* at = m_data + index;
        size_t tail = m_size - index - k;
        if (tail)
            std::memmove(static_cast<void*>(at), at + k, tail * sizeof(T));
        m_size -= uint32_t(k);
        return at;
    }

    T* erase(const T* position) { return erase(position, position + 1); }

    // Removes one element by moving the last one into its place.
    void erase_swap_back(const T* position)
    {
        ensure_owned();
        size_t index = size_t(position - m_data);
        m_data[index] = m_data[m_size - 1];
        --m_size;
    }

    void assign(const T* first, const T* last)
    {
        size_t n = size_t(last - first);
        if (n && m_data && first >= m_data && first < m_data + capacity())
        {
            // Assigning from our own elements: they are already in place or
            // inside the block; move them to the front.
            std::memmove(static_cast<void*>(m_data), first, n * sizeof(T));
            m_size = uint32_t(n);
            return;
        }
        m_size = 0;
        if (n > capacity() || !owns_data())
        {
            // A foreign view is released (never written) before copying.
            if (!owns_data())
                forget_foreign();
            reserve(n);
        }
        if (n)
            std::memcpy(static_cast<void*>(m_data), first, n * sizeof(T));
        m_size = uint32_t(n);
    }

    // Element count to zero; the block stays.
    void clear() { m_size = 0; }

    // Frees an owned block (a foreign one is only forgotten); size and
    // capacity become 0.
    void FreeAndClear() { deallocate(); }
    void free_and_clear() { deallocate(); }

    // Makes the array view foreign memory: an owned block is freed first, then
    // the array holds count elements at pointer and will never free them.
    void AssignExternal(T* pointer, size_t count)
    {
        deallocate();
        // A view longer than the capacity field counts is cut to what it
        // counts (the serialization readers check lengths against the data).
        if (count > kCapacityMask)
        {
            ReportUncountableElements(count);
            count = kCapacityMask;
        }
        m_data = pointer;
        m_size = uint32_t(count);
        m_capacity = uint32_t(count) | kNotOwnedBit;
    }
    void assign_external(T* pointer, size_t count) { AssignExternal(pointer, count); }
    void assign_external(T* first, T* last) { AssignExternal(first, size_t(last - first)); }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    // Memory for every element type carries at least the platform's
    // fundamental alignment (the manager serves 16 bytes or more).
    static const int kAlignment = alignof(T) > 16 ? int(alignof(T)) : 16;

    void grow_for_one()
    {
        if (m_size + 1u > capacity())
        {
            size_t cap = capacity();
            // Doubling past what the capacity field counts takes what is left.
            size_t wanted = cap == 0 ? 1 : std::min<size_t>(cap * 2, kCapacityMask);
            if (wanted <= cap)
                ReportUncountableElements(cap + 1);
            if (wanted <= cap || !try_reserve(wanted))
                GrowthFailed();
        }
        ++m_size;
    }

    // Before an in-place change of a foreign view: copy it into an owned block
    // so the foreign memory is never written.
    void ensure_owned()
    {
        if (!owns_data())
        {
            size_t n = m_size;
            T* fresh = n ? static_cast<T*>(AllocateWithLabel(n * sizeof(T), kAlignment, m_label, kAllocateOptionNone, "", __LINE__)) : nullptr;
            if (n && !fresh)
                GrowthFailed();
            if (n)
                std::memcpy(static_cast<void*>(fresh), m_data, n * sizeof(T));
            m_data = fresh;
            m_capacity = uint32_t(n);
        }
    }

    void forget_foreign()
    {
        m_data = nullptr;
        m_capacity = 0;
    }

    void deallocate()
    {
        if (m_data && owns_data())
            FreeWithLabel(m_data, m_label);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // More than 2^31 - 1 elements cannot be recorded, and a byte count past
    // the address space cannot be asked for: the memory manager's report of
    // the request, without the request.
    void ReportUncountableElements(size_t n) const
    {
        const size_t bytes = n > ~size_t(0) / sizeof(T) ? ~size_t(0) : n * sizeof(T);
        ReportOutOfMemoryWithLabel(bytes, kAlignment, m_label, "", __LINE__);
    }

    // A plain form's growth failed: its caller would write the elements it
    // asked for.
    [[noreturn]] static void GrowthFailed() { AbortAfterOutOfMemory(); }

    T* m_data;
    MemoryLabel m_label;
    uint32_t m_size;
    uint32_t m_capacity; // bits 0-30 element count of the block; bit 31 = not owned
};

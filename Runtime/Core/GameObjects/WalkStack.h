#pragma once

// The stack of a hierarchy walk (activity up the parents, invalidation down
// the children). The first kInline entries live in the walk's own frame and
// only a longer walk takes heap memory: the walks run once per game object
// or transform when a scene is awakened, and almost all of them stay short.

#include <cstddef>
#include <vector>

template <class T, size_t kInline = 16> class WalkStack
{
public:
    WalkStack() = default;
    explicit WalkStack(T first) { push_back(first); }
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;

    bool empty() const { return m_Size == 0; }
    size_t size() const { return m_Size; }

    void push_back(const T& value)
    {
        if (m_Size < kInline)
            m_Inline[m_Size] = value;
        else
            m_Overflow.push_back(value);
        ++m_Size;
    }
    void pop_back()
    {
        --m_Size;
        if (m_Size >= kInline)
            m_Overflow.pop_back();
    }
    T& back() { return (*this)[m_Size - 1]; }
    T& operator[](size_t index) { return index < kInline ? m_Inline[index] : m_Overflow[index - kInline]; }

private:
    T m_Inline[kInline];
    std::vector<T> m_Overflow;
    size_t m_Size = 0;
};

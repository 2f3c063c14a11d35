#pragma once

// The main thread's id, recorded by the process entry (and again by engine
// initialisation). Many subsystems route or refuse work by it.

#include <atomic>

void RecordMainThreadID();
// Until RecordMainThreadID runs, the first thread that asks counts as main.
inline bool CurrentThreadIsMainThread();
// Clears the record (tests only): the next thread that asks, or records,
// becomes the main thread.
void ResetMainThreadIDForTests();

// The answer is asked for on every allocation, so each thread keeps it with
// the number of the record it was computed for; recording or clearing the
// main thread starts a new number and every thread asks again.
namespace main_thread_detail
{
extern std::atomic<unsigned> g_RecordNumber;
// The answer and its record in one word, (record number << 1) | is-main, so
// that the allocators' fast paths tell "the main thread" with one compare.
// 0: never asked (record numbers start at 1).
inline unsigned AnswerWord(unsigned recordNumber, bool isMain) { return (recordNumber << 1) | unsigned(isMain); }
inline constinit thread_local unsigned t_Answer __attribute__((tls_model("initial-exec"))) = 0;
bool AskAndRemember();
} // namespace main_thread_detail

inline bool CurrentThreadIsMainThread()
{
    const unsigned answer = main_thread_detail::t_Answer;
    if ((answer >> 1) == main_thread_detail::g_RecordNumber.load(std::memory_order_acquire))
        return (answer & 1) != 0;
    return main_thread_detail::AskAndRemember();
}

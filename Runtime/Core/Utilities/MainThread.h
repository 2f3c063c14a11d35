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
struct CachedAnswer
{
    unsigned recordNumber; // 0: never asked
    bool isMain;
};
inline constinit thread_local CachedAnswer t_Answer __attribute__((tls_model("initial-exec"))) = {0, false};
bool AskAndRemember();
} // namespace main_thread_detail

inline bool CurrentThreadIsMainThread()
{
    const main_thread_detail::CachedAnswer& answer = main_thread_detail::t_Answer;
    if (answer.recordNumber == main_thread_detail::g_RecordNumber.load(std::memory_order_acquire))
        return answer.isMain;
    return main_thread_detail::AskAndRemember();
}

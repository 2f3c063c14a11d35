// Cost of one report through the reporter: the listener call with its
// "%s\n\n" / "%s (Error: %d)\n\n" text, and the log line
// "%s \n(Filename: %s Line: %li)\n\n" written to a log stream that goes to
// /dev/null (standard output is reopened there; results go to standard
// error). The listener formats what it receives, as a console would.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
int s_ListenerCalls = 0;

bool FormattingListener(int, const char* format, va_list args)
{
    char buffer[1024];
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    benchmark::DoNotOptimize(n);
    ++s_ListenerCalls;
    return true;
}

void SetUpLog()
{
    ResetLogStateForTests();
    AddLogListener(FormattingListener);
}

void BM_LogMessage(benchmark::State& state)
{
    SetUpLog();
    for (auto _ : state)
        LogMessage("The referenced script on this Behaviour is missing!", 0, "", 412, kModeLog);
    ResetLogStateForTests();
}

void BM_LogMessageWithErrorNumber(benchmark::State& state)
{
    SetUpLog();
    for (auto _ : state)
        LogMessage("Could not open file", 2, "Runtime/Serialize/SerializedFile.cpp", 1187, kModeError);
    ResetLogStateForTests();
}

void BM_ErrorStringFormatted(benchmark::State& state)
{
    SetUpLog();
    int i = 0;
    for (auto _ : state)
        ErrorString(Format("Object %d has %s missing at %0.3f", ++i, "component", 1.5f * float(i)));
    ResetLogStateForTests();
}

void BM_PrintToLog(benchmark::State& state)
{
    SetUpLog();
    for (auto _ : state)
        PrintToLog("Loading level %d took %d ms\n", 3, 120);
    ResetLogStateForTests();
}

void BM_Format(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        std::string s = Format("Object %d has %s missing at %0.3f", ++i, "component", 1.5f * float(i));
        benchmark::DoNotOptimize(s);
    }
}
} // namespace

BENCHMARK(BM_LogMessage);
BENCHMARK(BM_LogMessageWithErrorNumber);
BENCHMARK(BM_ErrorStringFormatted);
BENCHMARK(BM_PrintToLog);
BENCHMARK(BM_Format);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The log writes to standard output; point it at /dev/null and report on
    // standard error.
    if (freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#pragma once

// The error details of a failing start-up: one process-wide UTF-8 text that
// collects every message printed through PrintfAndCollectErrorDetails,
// entries separated by "\r\n", shown by the fatal-error report.
//
// Main thread (start-up).

#include <string>

// Formats into a 2048-byte buffer (longer output is cut), prints "%s\n" to the
// log and appends the text to the details.
void PrintfAndCollectErrorDetails(const char* format, ...) __attribute__((format(printf, 1, 2)));

const std::string& GetCollectedErrorDetails();
void ClearCollectedErrorDetails();

#pragma once

// The network layer's four log functions: printf-style text handed to the
// engine reporter (LogMessage) with the network manager's instance id,
// filtered by the manager's debug level ("m_DebugLevel"): errors at level 0
// and more (two entries, one rule), information at 1 and more, the full log
// at 2 and more. Without a network manager the level is 0.
//
// NetworkReport is what the network layer means by "to report": an error given
// to the reporter whatever the level. Main thread.

void NetworkError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetworkErrorSecond(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetworkInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetworkLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetworkReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A plain log line (mode 4), whatever the level.
void NetworkLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

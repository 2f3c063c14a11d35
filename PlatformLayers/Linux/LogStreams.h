#pragma once

// Redirection of the process's standard streams onto a log file: standard
// output and standard error both append to the file, unbuffered. The saved
// descriptors let RestoreStandardStreams put the original streams back.
// Main thread only.

bool RedirectStandardStreamsToFile(const char* utf8Path, int* savedStdout, int* savedStderr);
void RestoreStandardStreams(int* savedStdout, int* savedStderr);

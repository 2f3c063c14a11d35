#pragma once

// Runs a program to its end and collects what it says: the program is found
// along PATH (or taken as it is when the name holds a '/'), started with the
// given arguments (no shell sees them), given `input` on its standard input
// (then closed) and waited for; its standard output and error, in the order
// it wrote them, go to `output`. Answers false when the program could not be
// started (`output` then names why), else true with its exit code (128 plus
// the signal's number when a signal ended it). Any thread; the caller waits.

#include <string>
#include <vector>

bool RunProgramToEnd(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                     std::string& output, int& exitCode);

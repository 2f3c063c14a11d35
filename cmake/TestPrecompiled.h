// Precompiled once per configuration for every test binary (KAVIO_TEST_PCH):
// the test framework and the standard headers most tests use. Only headers
// that are not the project's own belong here, so that a test still names
// every project header it needs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

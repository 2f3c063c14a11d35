// The test binaries' start and stop of the shared host: before the first
// test and after the last. The player's start-up prints to stdout; that text
// is kept out of the test output.

#include <gtest/gtest.h>

#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

namespace
{
class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        BindingTestHost::Start();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        BindingTestHost::Stop();
        testing::internal::GetCapturedStdout();
    }
};
const auto* const s_Environment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);
} // namespace

/*
 * Formats network log text and hands it to LogMessage when the manager's debug level allows it;
 * the public functions differ only in the threshold and mode they give the macro that stamps them
 * out over Emit.
 */
#include "Runtime/Network/NetworkLog.h"

#include <cstdarg>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
void Emit(int minimumLevel, int mode, const char* format, va_list args)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    const int level = manager ? manager->GetDebugLevel() : 0;
    // Checked before VFormat, so dropped text costs no formatting: at level 1, threshold 2 returns
    // and threshold 0 goes on.
    if (level < minimumLevel)
        return;
    LogMessage(VFormat(format, args), 0, "", 0, mode, manager ? manager->GetInstanceID() : 0);
}
} // namespace

#define KAVIO_NETWORK_LOG(name, level, mode) \
    void name(const char* format, ...)        \
    {                                         \
        va_list args;                         \
        va_start(args, format);               \
        Emit(level, mode, format, args);      \
        va_end(args);                         \
    }

KAVIO_NETWORK_LOG(NetworkError, 0, kModeError)
KAVIO_NETWORK_LOG(NetworkErrorSecond, 0, kModeError)
KAVIO_NETWORK_LOG(NetworkInfo, 1, kModeLog)
KAVIO_NETWORK_LOG(NetworkLog, 2, kModeLog)
KAVIO_NETWORK_LOG(NetworkReport, -1000000, kModeError)
KAVIO_NETWORK_LOG(NetworkLogLine, -1000000, kModeLog)
#undef KAVIO_NETWORK_LOG

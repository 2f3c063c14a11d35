// The network unit over the started player: its calls, typed from their
// lists, are each declared in "KavioEngine.dll" and registered once, and
// nothing else of their classes is; then the C# checks of the services'
// settings, connecting by GUID, the master server and pings
// (NetworkChecks.cs).

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
// Class, then its calls separated by blanks.
const std::pair<const char*, const char*> kCalls[] = {
    {"Network",
     "get_sendRate set_sendRate get_isMessageQueueRunning set_isMessageQueueRunning get_minimumAllocatableViewIDs "
     "set_minimumAllocatableViewIDs get_logLevel set_logLevel SetLevelPrefix get_useNat set_useNat get_maxConnections "
     "set_maxConnections get_proxyPort set_proxyPort get_useProxy set_useProxy get_isClient get_isServer get_peerType "
     "Internal_GetPlayer InitializeServer Internal_InitializeServerDeprecated InitializeSecurity "
     "Internal_ConnectToSingleIP Internal_ConnectToIPs Internal_ConnectToGuid Disconnect CloseConnection "
     "Internal_AllocateViewID INTERNAL_CALL_Instantiate INTERNAL_CALL_Destroy DestroyPlayerObjects "
     "INTERNAL_CALL_Internal_RemoveRPCs SetReceivingEnabled Internal_SetSendingGlobal Internal_SetSendingSpecific "
     "GetLastPing GetAveragePing Internal_GetTime get_connections get_incomingPassword set_incomingPassword "
     "get_natFacilitatorIP get_natFacilitatorPort set_natFacilitatorIP set_natFacilitatorPort TestConnection "
     "TestConnectionNAT get_connectionTesterIP get_connectionTesterPort set_connectionTesterIP "
     "set_connectionTesterPort HavePublicAddress get_proxyIP set_proxyIP get_proxyPassword set_proxyPassword"},
    {"NetworkPlayer",
     "Internal_GetPlayerIndex Internal_GetIPAddress Internal_GetPort Internal_GetGUID Internal_GetExternalIP "
     "Internal_GetExternalPort Internal_GetLocalIP Internal_GetLocalPort Internal_GetLocalGUID"},
    {"NetworkViewID",
     "get_unassigned INTERNAL_CALL_Internal_IsMine INTERNAL_CALL_Internal_GetOwner INTERNAL_CALL_Internal_Compare "
     "INTERNAL_CALL_Internal_GetString"},
    {"NetworkView",
     "get_group get_stateSynchronization set_stateSynchronization INTERNAL_CALL_Find Internal_RPC Internal_RPC_Target "
     "get_observed set_observed Internal_GetViewID INTERNAL_CALL_Internal_SetViewID set_group SetScope"},
    {"NetworkMessageInfo", "NullNetworkView"},
    {"MasterServer",
     "get_port set_port get_updateRate set_updateRate get_dedicatedServer set_dedicatedServer get_ipAddress "
     "set_ipAddress RequestHostList RegisterHost UnregisterHost ClearHostList PollHostList"},
    {"Ping", ".ctor DestroyPing get_isDone get_time get_ip"},
    {"BitStream",
     "Serializeb Serializec Serializes Serializei Serializef INTERNAL_CALL_Serializeq INTERNAL_CALL_Serializev "
     "INTERNAL_CALL_Serializen Serialize get_isReading get_isWriting"},
};
// One term for each class, in the order of kCalls, 114 in all. The registration test compares it
// with the number of names it builds from the lists, so adding a call to a list or taking one out
// needs the matching term changed too.
constexpr int kCallCount = 58 + 9 + 5 + 12 + 1 + 13 + 5 + 11;

// Callback for both registration walks, which hand the map back through the untyped last argument.
// A new name starts at 0, so one sighting gives 1 and a name met in both walks gives 2.
void CountRegistered(const char* name, const void*, void* counts)
{
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// "KavioEngine.Class::method" -> "Class".
std::string ClassOf(const std::string& name)
{
    // The first dot ends the namespace. For "KavioEngine.Ping::.ctor" start is 12 and "::" is at
    // 16, which gives the four letters "Ping"; the dot of ".ctor" comes too late to matter. A name
    // without a dot is read from 0, since npos + 1 wraps around.
    const size_t start = name.find('.') + 1;
    return name.substr(start, name.find("::") - start);
}

void ExpectCheck(const char* check)
{
    const CallResult result = CallStatic("NetworkTests.Checks", check);
    // A fatal assertion leaves only this helper, not the test that called it, so a test with two
    // checks still runs its second one.
    ASSERT_TRUE(result.found) << check << ": " << result.exceptionType;
    EXPECT_FALSE(result.Threw()) << check << ": " << result.exceptionType << " " << result.exceptionMessage;
    EXPECT_EQ(result.text, "") << check;
}
} // namespace

TEST(NetworkRegistration, TheUnitsCallsAreDeclaredAndRegisteredOnceAndNothingElseOfTheirClasses)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);
    ForEachAddedInternalCall(&CountRegistered, &registered);

    std::set<std::string> expected;
    std::set<std::string> classes;
    for (const auto& [className, methods] : kCalls)
    {
        // The adjacent literals of a list are joined before they are split, so each piece but the
        // last must end in a blank. Without it two names fuse into one and the total drops to 113.
        classes.insert(className);
        std::istringstream list(methods);
        // insert reports false for a name already in the set, so a call typed twice in the lists
        // fails here under its own name.
        for (std::string method; list >> method;)
            EXPECT_TRUE(expected.insert(std::string("KavioEngine.") + className + "::" + method).second) << method;
    }
    EXPECT_EQ(int(expected.size()), kCallCount);
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        // The lookup adds a missing name with count 0, so a call that was not registered fails as
        // 0 against 1.
        EXPECT_EQ(registered[name], 1) << name;
    }
    // From here the comparison runs the other way. It is limited to the listed classes because
    // both sources hold names of other classes too.
    for (const std::string& name : declared)
        if (classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of its class";
    // An entry with count 0 comes from the lookup above and not from a registration.
    for (const auto& [name, count] : registered)
        if (count > 0 && classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is registered but not a call of its class";
}

TEST(NetworkScripting, ServiceAddressesAndSettingsCrossByTheAddressRule)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectCheck("ServiceAddressesFollowTheAddressRule");
}

TEST(NetworkScripting, ConnectingByGuidWithoutAFacilitatorFailsWithItsReport)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    ExpectCheck("ConnectingByGuidNeedsAFacilitator");
    int unresolved = 0;
    // rfind at position 0 can match only at the start, so this is a prefix test whose bool adds 1
    // or 0. The sum must be exactly 1, so a repeated report fails as well as a missing one.
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        unresolved += entry.text.rfind("Cannot resolve facilitator address", 0) == 0;
    EXPECT_EQ(unresolved, 1);
}

TEST(NetworkScripting, MasterServerAndPingsCrossTheirRecords)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectCheck("TheMasterServersSettingsAndAnEmptyList");
    ExpectCheck("APingKeepsItsAddressUntilDestroyed");
}

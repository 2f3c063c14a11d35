// The network services as a script meets them: each check sets what it
// needs, asks, and answers "" or what went wrong.
using System;
using KavioEngine;

namespace NetworkTests
{
    public static class Checks
    {
        static string Same(object actual, object expected, string what)
        {
            return Equals(actual, expected) ? "" : what + ": " + actual + " instead of " + expected + "; ";
        }

        // Address texts by the library's rule: a port after the address sets
        // it, "localhost" is 127.0.0.1, what the text does not name stays.
        public static string ServiceAddressesFollowTheAddressRule()
        {
            string failures = "";
            Network.natFacilitatorIP = "127.0.0.1:5000";
            failures += Same(Network.natFacilitatorIP, "127.0.0.1:5000", "facilitator text with its port");
            failures += Same(Network.natFacilitatorPort, 5000, "facilitator port");
            Network.natFacilitatorPort = 6000;
            failures += Same(Network.natFacilitatorIP, "127.0.0.1:6000", "facilitator after its port");
            Network.natFacilitatorIP = "10.0.0.9";
            failures += Same(Network.natFacilitatorIP, "10.0.0.9:6000", "an address without port keeps the port");

            Network.connectionTesterIP = "10.1.2.3";
            failures += Same(Network.connectionTesterIP, "10.1.2.3", "tester text without its port");
            failures += Same(Network.connectionTesterPort, 10737, "tester's default port");
            Network.connectionTesterPort = 777;
            failures += Same(Network.connectionTesterPort, 777, "tester port");
            failures += Same(Network.connectionTesterIP, "10.1.2.3", "tester address after its port");

            Network.proxyIP = "LocalHost";
            failures += Same(Network.proxyIP, "127.0.0.1", "localhost in any case");
            failures += Same(Network.proxyPort, 10746, "proxy's default port");
            Network.proxyPort = 12;
            failures += Same(Network.proxyPort, 12, "proxy port");
            Network.useProxy = true;
            failures += Same(Network.useProxy, true, "use proxy");
            Network.useProxy = false;
            Network.proxyPassword = "secret";
            failures += Same(Network.proxyPassword, "secret", "proxy password");
            Network.proxyPassword = "";

            failures += Same(Network.useNat, false, "NAT off at first");
            Network.useNat = true;
            failures += Same(Network.useNat, true, "NAT on");
            Network.useNat = false;
            return failures;
        }

        // Connecting by GUID without a facilitator address fails at once; a
        // set one on a closed port is tried.
        public static string ConnectingByGuidNeedsAFacilitator()
        {
            string failures = "";
            Network.natFacilitatorIP = "0.0.0.0:50005";
            failures += Same(Network.Connect("123"), NetworkConnectionError.CreateSocketOrThreadFailure, "unset facilitator");
            failures += Same(Network.useNat, true, "connecting by GUID turns NAT on");
            Network.Disconnect(0);
            HostData host = new HostData();
            host.useNat = false;
            host.ip = new string[0];
            host.port = 9;
            failures += Same(Network.Connect(host), NetworkConnectionError.EmptyConnectTarget, "a host without addresses");
            failures += Same(Network.useNat, true, "no connect was tried");
            Network.useNat = false;
            return failures;
        }

        public static string TheMasterServersSettingsAndAnEmptyList()
        {
            string failures = "";
            failures += Same(MasterServer.port, 23466, "default port");
            failures += Same(MasterServer.updateRate, 10, "default update rate");
            failures += Same(MasterServer.dedicatedServer, false, "not dedicated");
            MasterServer.ipAddress = "127.0.0.1";
            failures += Same(MasterServer.ipAddress, "127.0.0.1", "address");
            MasterServer.port = 4000;
            failures += Same(MasterServer.port, 4000, "port");
            MasterServer.port = 23466;
            MasterServer.updateRate = 3;
            failures += Same(MasterServer.updateRate, 3, "update rate");
            MasterServer.updateRate = 10;
            MasterServer.dedicatedServer = true;
            failures += Same(MasterServer.dedicatedServer, true, "dedicated");
            MasterServer.dedicatedServer = false;
            MasterServer.ClearHostList();
            HostData[] hosts = MasterServer.PollHostList();
            failures += Same(hosts != null && hosts.Length == 0, true, "an empty list is an empty array");
            return failures;
        }

        public static string APingKeepsItsAddressUntilDestroyed()
        {
            string failures = "";
            Ping ping = new Ping("127.0.0.1");
            failures += Same(ping.ip, "127.0.0.1", "address");
            // The worker answers at any moment: a time read before a done
            // flag that is still clear was read before the answer.
            int time = ping.time;
            if (!ping.isDone)
                failures += Same(time, -1, "time until answered");
            ping.DestroyPing();
            failures += Same(ping.isDone, false, "destroyed: not done");
            failures += Same(ping.time, -1, "destroyed: time");
            failures += Same(ping.ip, "", "destroyed: address");
            ping.DestroyPing();
            return failures;
        }
    }
}

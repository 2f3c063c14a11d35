// The network services of scripts: NAT punch-through and the facilitator,
// the connection tester, the relay proxy's settings, the master server's
// host registration and lists, and pings.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public enum ConnectionTesterStatus
    {
        Error = -2,
        Undetermined = -1,
        PublicIPIsConnectable = 2,
        PublicIPPortBlocked = 3,
        PublicIPNoServerStarted = 4,
        LimitedNATPunchthroughPortRestricted = 5,
        LimitedNATPunchthroughSymmetric = 6,
        NATpunchthroughFullCone = 7,
        NATpunchthroughAddressRestrictedCone = 8
    }

    public enum MasterServerEvent
    {
        RegistrationFailedGameName = 0,
        RegistrationFailedGameType = 1,
        RegistrationFailedNoServer = 2,
        RegistrationSucceeded = 3,
        HostListReceived = 4
    }

    public partial struct NetworkPlayer
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetLocalIP();
    }

    public sealed partial class Network
    {
        public static NetworkConnectionError Connect(string GUID) { return Internal_ConnectToGuid(GUID, ""); }
        public static NetworkConnectionError Connect(string GUID, string password) { return Internal_ConnectToGuid(GUID, password); }
        public static NetworkConnectionError Connect(HostData hostData) { return Connect(hostData, ""); }
        public static NetworkConnectionError Connect(HostData hostData, string password)
        {
            if (hostData == null)
                throw new NullReferenceException();
            if (hostData.guid != null && hostData.guid.Length > 0 && hostData.useNat)
                return Connect(hostData.guid, password);
            return Connect(hostData.ip, hostData.port, password);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern NetworkConnectionError Internal_ConnectToGuid(string guid, string password);

        public static extern bool useNat { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string natFacilitatorIP { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int natFacilitatorPort { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string connectionTesterIP { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int connectionTesterPort { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public static ConnectionTesterStatus TestConnection() { return TestConnection(false); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern ConnectionTesterStatus TestConnection(bool forceTest);
        public static ConnectionTesterStatus TestConnectionNAT() { return TestConnectionNAT(false); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern ConnectionTesterStatus TestConnectionNAT(bool forceTest);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HavePublicAddress();

        public static extern string proxyIP { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int proxyPort { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool useProxy { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string proxyPassword { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A host of the master server's list. The fields' order is the one the
    // list is filled in.
    public sealed class HostData
    {
        int m_Nat;
        string m_GameType;
        string m_GameName;
        int m_ConnectedPlayers;
        int m_PlayerLimit;
        string[] m_IP;
        int m_Port;
        int m_PasswordProtected;
        string m_Comment;
        string m_GUID;

        public bool useNat { get { return m_Nat != 0; } set { m_Nat = value ? 1 : 0; } }
        public string gameType { get { return m_GameType; } set { m_GameType = value; } }
        public string gameName { get { return m_GameName; } set { m_GameName = value; } }
        public int connectedPlayers { get { return m_ConnectedPlayers; } set { m_ConnectedPlayers = value; } }
        public int playerLimit { get { return m_PlayerLimit; } set { m_PlayerLimit = value; } }
        public string[] ip { get { return m_IP; } set { m_IP = value; } }
        public int port { get { return m_Port; } set { m_Port = value; } }
        public bool passwordProtected { get { return m_PasswordProtected != 0; } set { m_PasswordProtected = value ? 1 : 0; } }
        public string comment { get { return m_Comment; } set { m_Comment = value; } }
        public string guid { get { return m_GUID; } set { m_GUID = value; } }
    }

    public sealed class MasterServer
    {
        public static extern string ipAddress { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int port { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int updateRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool dedicatedServer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RequestHostList(string gameTypeName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern HostData[] PollHostList();
        public static void RegisterHost(string gameTypeName, string gameName) { RegisterHost(gameTypeName, gameName, ""); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RegisterHost(string gameTypeName, string gameName, string comment);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnregisterHost();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearHostList();
    }

    // An echo to an address, run by the network layer's ping worker; its
    // first field holds the native ping record, shared with the worker.
    public sealed class Ping
    {
        IntPtr m_Ptr;

        [MethodImpl(MethodImplOptions.InternalCall)] public extern Ping(string address);
        ~Ping() { DestroyPing(); }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DestroyPing();
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string ip { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

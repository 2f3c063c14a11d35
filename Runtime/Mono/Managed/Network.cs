// The network API of scripts: the network manager's start, connect and
// disconnect, its settings and queries, the players and view ids. The
// classes are partial: network views, remote calls, the master server and
// the services add to them in files of their own.
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public enum NetworkPeerType { Disconnected = 0, Server = 1, Client = 2 }

    public enum NetworkLogLevel { Off = 0, Informational = 1, Full = 2 }

    public enum NetworkDisconnection { LostConnection = 20, Disconnected = 19 }

    public enum NetworkConnectionError
    {
        NoError = 0,
        CreateSocketOrThreadFailure = -2,
        IncorrectParameters = -3,
        EmptyConnectTarget = -4,
        InternalDirectConnectFailed = -5,
        ConnectionFailed = 15,
        AlreadyConnectedToAnotherServer = 16,
        TooManyConnectedPlayers = 18,
        RSAPublicKeyMismatch = 21,
        ConnectionBanned = 22,
        InvalidPassword = 23,
        NATTargetNotConnected = 69,
        NATTargetConnectionLost = 71,
        NATPunchthroughFailed = 73
    }

    // A player by its index: 0 the server, clients 1, 2, 3 ... in joining
    // order, -1 none.
    public partial struct NetworkPlayer
    {
        internal int index;

        public string ipAddress { get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index); } }
        public int port { get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index); } }
        public string guid { get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index); } }
        public string externalIP { get { return Internal_GetExternalIP(); } }
        public int externalPort { get { return Internal_GetExternalPort(); } }

        public override string ToString() { return index.ToString(); }
        public override int GetHashCode() { return index.GetHashCode(); }
        public override bool Equals(object other) { return other is NetworkPlayer && ((NetworkPlayer)other).index == index; }
        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index == rhs.index; }
        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index != rhs.index; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetIPAddress(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetPort(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetGUID(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetExternalIP();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetExternalPort();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetLocalPort();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetLocalGUID();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetPlayerIndex();
    }

    // A network view's id: level prefix, id and kind (1 a scene id, any other
    // kind an id allocated at run time).
    public partial struct NetworkViewID
    {
        int a;
        int b;
        int c;

        public static extern NetworkViewID unassigned { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public bool isMine { get { return INTERNAL_CALL_Internal_IsMine(ref this); } }
        public NetworkPlayer owner
        {
            get { NetworkPlayer player; INTERNAL_CALL_Internal_GetOwner(ref this, out player); return player; }
        }
        public override string ToString() { return INTERNAL_CALL_Internal_GetString(ref this); }
        public override int GetHashCode() { return a ^ b ^ c; }
        public override bool Equals(object other)
        {
            if (!(other is NetworkViewID))
                return false;
            NetworkViewID rhs = (NetworkViewID)other;
            return INTERNAL_CALL_Internal_Compare(ref this, ref rhs);
        }
        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs) { return INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs); }
        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs) { return !INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_IsMine(ref NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_GetOwner(ref NetworkViewID value, out NetworkPlayer player);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_Compare(ref NetworkViewID lhs, ref NetworkViewID rhs);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string INTERNAL_CALL_Internal_GetString(ref NetworkViewID value);
    }

    public sealed partial class Network
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern NetworkConnectionError InitializeServer(int connections, int listenPort, bool useNat);
        public static NetworkConnectionError InitializeServer(int connections, int listenPort) { return Internal_InitializeServerDeprecated(connections, listenPort); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern NetworkConnectionError Internal_InitializeServerDeprecated(int connections, int listenPort);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void InitializeSecurity();

        public static NetworkConnectionError Connect(string IP, int remotePort) { return Internal_ConnectToSingleIP(IP, remotePort, 0, ""); }
        public static NetworkConnectionError Connect(string IP, int remotePort, string password) { return Internal_ConnectToSingleIP(IP, remotePort, 0, password); }
        public static NetworkConnectionError Connect(string[] IPs, int remotePort) { return Internal_ConnectToIPs(IPs, remotePort, 0, ""); }
        public static NetworkConnectionError Connect(string[] IPs, int remotePort, string password) { return Internal_ConnectToIPs(IPs, remotePort, 0, password); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern NetworkConnectionError Internal_ConnectToSingleIP(string IP, int remotePort, int localPort, string password);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern NetworkConnectionError Internal_ConnectToIPs(string[] IP, int remotePort, int localPort, string password);

        public static void Disconnect() { Disconnect(200); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Disconnect(int timeout);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CloseConnection(NetworkPlayer target, bool sendDisconnectionNotification);

        public static extern string incomingPassword
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern NetworkLogLevel logLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern NetworkPlayer[] connections { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static NetworkPlayer player { get { NetworkPlayer p; p.index = Internal_GetPlayer(); return p; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetPlayer();
        public static extern bool isClient { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isServer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern NetworkPeerType peerType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float sendRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool isMessageQueueRunning
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static double time { get { double t; Internal_GetTime(out t); return t; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetTime(out double t);
        public static extern int minimumAllocatableViewIDs
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int maxConnections
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetLevelPrefix(int prefix);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetLastPing(NetworkPlayer player);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetAveragePing(NetworkPlayer player);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetReceivingEnabled(NetworkPlayer player, int group, bool enabled);
        public static void SetSendingEnabled(int group, bool enabled) { Internal_SetSendingGlobal(group, enabled); }
        public static void SetSendingEnabled(NetworkPlayer player, int group, bool enabled) { Internal_SetSendingSpecific(player, group, enabled); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetSendingGlobal(int group, bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetSendingSpecific(NetworkPlayer player, int group, bool enabled);

        public static NetworkViewID AllocateViewID() { NetworkViewID id; Internal_AllocateViewID(out id); return id; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_AllocateViewID(out NetworkViewID viewID);
    }
}

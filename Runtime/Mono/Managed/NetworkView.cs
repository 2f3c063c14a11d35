// Network views, remote procedure calls, network instantiate and destroy,
// the messages' info and the bit stream of OnSerializeNetworkView.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public enum RPCMode { Server = 0, Others = 1, OthersBuffered = 5, All = 2, AllBuffered = 6 }

    public enum NetworkStateSynchronization { Off = 0, ReliableDeltaCompressed = 1, Unreliable = 2 }

    // Marks a script method that other peers may call.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute {}

    // What a receiver learns of a call or state: the send time in this peer's
    // clock, the sender, and the view it went to.
    public struct NetworkMessageInfo
    {
        double m_TimeStamp;
        NetworkPlayer m_Sender;
        NetworkViewID m_ViewID;

        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        public NetworkView networkView
        {
            get
            {
                if (m_ViewID == NetworkViewID.unassigned)
                    return NullNetworkView();
                return NetworkView.Find(m_ViewID);
            }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern NetworkView NullNetworkView();
    }

    public sealed partial class NetworkView : Behaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_RPC(NetworkView view, string name, RPCMode mode, object[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_RPC_Target(NetworkView view, string name, NetworkPlayer target, object[] args);

        public void RPC(string name, RPCMode mode, params object[] args) { Internal_RPC(this, name, mode, args); }
        public void RPC(string name, NetworkPlayer target, params object[] args) { Internal_RPC_Target(this, name, target, args); }

        public extern Component observed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern NetworkStateSynchronization stateSynchronization
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetViewID(out NetworkViewID viewID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_Internal_SetViewID(ref NetworkViewID viewID);
        public NetworkViewID viewID
        {
            get { NetworkViewID id; Internal_GetViewID(out id); return id; }
            set { INTERNAL_CALL_Internal_SetViewID(ref value); }
        }
        public extern int group
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public bool isMine { get { return viewID.isMine; } }
        public NetworkPlayer owner { get { return viewID.owner; } }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool SetScope(NetworkPlayer player, bool relevancy);

        public static NetworkView Find(NetworkViewID viewID) { return INTERNAL_CALL_Find(ref viewID); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern NetworkView INTERNAL_CALL_Find(ref NetworkViewID viewID);
    }

    public sealed partial class Network
    {
        public static Object Instantiate(Object prefab, Vector3 position, Quaternion rotation, int group)
        {
            return INTERNAL_CALL_Instantiate(prefab, ref position, ref rotation, group);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object INTERNAL_CALL_Instantiate(Object prefab, ref Vector3 position, ref Quaternion rotation, int group);

        public static void Destroy(NetworkViewID viewID) { INTERNAL_CALL_Destroy(ref viewID); }
        public static void Destroy(GameObject gameObject)
        {
            if (gameObject == null)
                return;
            NetworkView view = gameObject.networkView;
            if (view != null)
                Destroy(view.viewID);
            else
                Debug.LogError("Couldn't destroy game object because no network view is attached to it.");
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Destroy(ref NetworkViewID viewID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyPlayerObjects(NetworkPlayer playerID);

        public static void RemoveRPCs(NetworkPlayer playerID) { Internal_RemoveRPCs(playerID, NetworkViewID.unassigned, 0xffffffffu); }
        public static void RemoveRPCs(NetworkPlayer playerID, int group) { Internal_RemoveRPCs(playerID, NetworkViewID.unassigned, 1u << group); }
        public static void RemoveRPCs(NetworkViewID viewID) { NetworkPlayer none; none.index = -1; Internal_RemoveRPCs(none, viewID, 0xffffffffu); }
        public static void RemoveRPCsInGroup(int group) { NetworkPlayer none; none.index = -1; Internal_RemoveRPCs(none, NetworkViewID.unassigned, 1u << group); }
        static void Internal_RemoveRPCs(NetworkPlayer playerID, NetworkViewID viewID, uint channelMask)
        {
            INTERNAL_CALL_Internal_RemoveRPCs(playerID, ref viewID, channelMask);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_RemoveRPCs(NetworkPlayer playerID, ref NetworkViewID viewID, uint channelMask);
    }

    // The stream a script's OnSerializeNetworkView packs into or reads from.
    public sealed class BitStream
    {
        internal IntPtr m_Ptr;

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializeb(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializec(ref char value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializes(ref short value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializei(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializef(ref float value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_Serializeq(ref Quaternion value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_Serializev(ref Vector3 value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_Serializen(ref NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Serialize(ref string value);

        public void Serialize(ref bool value) { int v = value ? 1 : 0; Serializeb(ref v); value = v != 0; }
        public void Serialize(ref char value) { Serializec(ref value); }
        public void Serialize(ref short value) { Serializes(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serializef(ref value, 0.00001f); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { INTERNAL_CALL_Serializeq(ref value, 0.00001f); }
        public void Serialize(ref Quaternion value, float maxDelta) { INTERNAL_CALL_Serializeq(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { INTERNAL_CALL_Serializev(ref value, 0.00001f); }
        public void Serialize(ref Vector3 value, float maxDelta) { INTERNAL_CALL_Serializev(ref value, maxDelta); }
        public void Serialize(ref NetworkPlayer value) { int index = value.index; Serializei(ref index); value.index = index; }
        public void Serialize(ref NetworkViewID viewID) { INTERNAL_CALL_Serializen(ref viewID); }

        public extern bool isReading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isWriting { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

using KavioEngine;

namespace NetworkGame
{
    // One peer of the game. The server starts on a port the kernel chooses
    // and writes it to NETWORK_PORT_FILE; the client waits for that file,
    // connects, allocates a view id, then disconnects; the server then
    // disconnects too. Each side quits when its connection has ended, or
    // after 20 seconds.
    public class Peer : MonoBehaviour
    {
        string role;
        string portFile;
        bool connecting;
        int connectedFrame = -1;
        float started;

        void Start()
        {
            role = System.Environment.GetEnvironmentVariable("NETWORK_ROLE");
            portFile = System.Environment.GetEnvironmentVariable("NETWORK_PORT_FILE");
            started = Time.realtimeSinceStartup;
            Debug.Log(role + ": peer type " + Network.peerType + ", player " + Network.player +
                      ", unassigned " + NetworkViewID.unassigned);
            if (role == "server")
            {
                NetworkConnectionError result = Network.InitializeServer(4, 0, false);
                Debug.Log("server: InitializeServer " + result + ", is server " + Network.isServer);
                System.IO.File.WriteAllText(portFile + ".part", Network.player.port.ToString());
                System.IO.File.Move(portFile + ".part", portFile);
            }
        }

        void Update()
        {
            if (Time.realtimeSinceStartup - started > 20.0f)
            {
                Debug.Log(role + ": gave up");
                Application.Quit();
                return;
            }
            if (role == "client" && !connecting && System.IO.File.Exists(portFile))
            {
                connecting = true;
                int port = int.Parse(System.IO.File.ReadAllText(portFile));
                Debug.Log("client: Connect " + Network.Connect("127.0.0.1", port));
            }
            if (role == "client" && connectedFrame >= 0 && Time.frameCount == connectedFrame + 5)
            {
                Debug.Log("client: disconnecting");
                Network.Disconnect();
            }
        }

        void OnServerInitialized(NetworkPlayer player)
        {
            Debug.Log("server: OnServerInitialized " + player);
        }

        void OnPlayerConnected(NetworkPlayer player)
        {
            NetworkViewID id = Network.AllocateViewID();
            Debug.Log("server: OnPlayerConnected " + player + ", connections " + Network.connections.Length +
                      ", first view id " + id + " mine " + id.isMine + ", guid known " + (player.guid != "0") +
                      ", address " + player.ipAddress);
        }

        void OnPlayerDisconnected(NetworkPlayer player)
        {
            Debug.Log("server: OnPlayerDisconnected " + player + ", connections " + Network.connections.Length);
            Network.Disconnect();
        }

        void OnConnectedToServer()
        {
            connectedFrame = Time.frameCount;
            NetworkViewID id = Network.AllocateViewID();
            Debug.Log("client: OnConnectedToServer as player " + Network.player + ", is client " + Network.isClient +
                      ", first view id " + id + " owner " + id.owner + ", server port known " +
                      (Network.connections[0].port > 0));
        }

        void OnDisconnectedFromServer(NetworkDisconnection info)
        {
            Debug.Log(role + ": OnDisconnectedFromServer " + info + ", peer type " + Network.peerType);
            Application.Quit();
        }

        void OnFailedToConnect(NetworkConnectionError error)
        {
            Debug.Log(role + ": OnFailedToConnect " + error);
            Application.Quit();
        }
    }
}

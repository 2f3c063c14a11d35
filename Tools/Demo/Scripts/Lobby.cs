// The lobby, the demo's last level, played by two players over 127.0.0.1.
// The first (the main job's player, given "-lobby-port-file FILE") starts a
// server on a port the kernel chooses and writes the port to FILE; the
// second (given "-lobby-client PORT" on its command line, which takes it
// straight here) connects, instantiates its own Visitor over the network,
// calls the server's "Hello" with a greeting, and the server calls its
// "Welcome" back. The client then disconnects and quits; the server quits
// once it has gone. A player given neither option has no peer and leaves
// the level at once; either side gives up after 20 s of real time.
using KavioEngine;

public class Lobby : MonoBehaviour
{
    const float kPatience = 20.0f;

    string m_Role = "alone";
    float m_Started;
    int m_Sent, m_Received;
    bool m_Joined;

    static string Argument(string name)
    {
        string[] words = System.Environment.GetCommandLineArgs();
        for (int i = 0; i + 1 < words.Length; ++i)
            if (words[i] == name)
                return words[i + 1];
        return null;
    }

    public static bool IsClient()
    {
        return Argument("-lobby-client") != null;
    }

    void Start()
    {
        m_Started = Time.realtimeSinceStartup;
        string portFile = Argument("-lobby-port-file");
        string port = Argument("-lobby-client");
        if (port != null)
        {
            m_Role = "client";
            Debug.Log("Lobby: client connecting to 127.0.0.1: " + Network.Connect("127.0.0.1", int.Parse(port)));
        }
        else if (portFile != null)
        {
            m_Role = "server";
            NetworkConnectionError result = Network.InitializeServer(1, 0, false);
            Debug.Log("Lobby: server " + result + ", waiting for a player");
            // Written whole under another name first: the main job reads it
            // as soon as it exists.
            System.IO.File.WriteAllText(portFile + ".part", Network.player.port.ToString());
            System.IO.File.Move(portFile + ".part", portFile);
        }
        else
        {
            Debug.Log("Lobby: no second player, nothing to play");
            Application.Quit();
        }
    }

    void Update()
    {
        if (m_Role != "alone" && Time.realtimeSinceStartup - m_Started > kPatience)
        {
            Debug.Log("Lobby: " + m_Role + " gave up waiting");
            Application.Quit();
        }
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        // The server listens on every address of the machine: only a player
        // of this machine may stay (and only one is let in).
        if (player.ipAddress != "127.0.0.1")
        {
            Debug.Log("Lobby: server: turned away a player from another machine");
            Network.CloseConnection(player, true);
            return;
        }
        m_Joined = true;
        Debug.Log("Lobby: server: player " + player + " joined from " + player.ipAddress);
    }

    void OnConnectedToServer()
    {
        GameObject visitor = (GameObject)Network.Instantiate(GameController.Visitor, new Vector3(0, 0, 2),
                                                             Quaternion.identity, 0);
        Debug.Log("Lobby: client: connected as player " + Network.player + ", instantiated " + visitor.name +
                  " with view " + visitor.networkView.viewID);
        Send("Hello", RPCMode.Server, "hello from the client");
    }

    void Send(string function, RPCMode mode, string text)
    {
        networkView.RPC(function, mode, text);
        m_Sent += text.Length;
    }

    [RPC]
    void Hello(string text, NetworkMessageInfo info)
    {
        m_Received += text.Length;
        GameObject visitor = GameObject.Find("Visitor(Clone)");
        Debug.Log("Lobby: server: Hello \"" + text + "\" from player " + info.sender + ", its visitor here: " +
                  (visitor != null) + (visitor != null ? " with view " + visitor.networkView.viewID : ""));
        networkView.RPC("Welcome", info.sender, "welcome from the server");
        m_Sent += "welcome from the server".Length;
    }

    [RPC]
    void Welcome(string text, NetworkMessageInfo info)
    {
        m_Received += text.Length;
        Debug.Log("Lobby: client: Welcome \"" + text + "\", disconnecting");
        Summary();
        Network.Disconnect();
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        if (!m_Joined)
            return;
        Debug.Log("Lobby: server: player " + player + " left");
        Summary();
        Network.Disconnect();
        Application.Quit();
    }

    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        if (m_Role == "client")
        {
            Debug.Log("Lobby: client: " + info);
            Application.Quit();
        }
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        Debug.Log("Lobby: client: failed to connect, " + error);
        Application.Quit();
    }

    // The calls' text in characters, each way.
    void Summary()
    {
        Debug.Log("Lobby: " + m_Role + ": RPC text sent " + m_Sent + " characters, received " + m_Received);
    }
}

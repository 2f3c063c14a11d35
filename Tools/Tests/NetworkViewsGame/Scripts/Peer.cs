using KavioEngine;

namespace NetworkViewsGame
{
    // One peer (NETWORK_ROLE server, first or late). The server moves the
    // ship ten steps once the first client is in, then calls Count 0
    // (buffered) and 1 to 100 on everyone else. The first client, after its
    // hundredth call, tells the server it is done (the server then lets the
    // late client in by writing its port file) and, once told the late one
    // is in, calls Relay 1 to 100 on player 2 through the server. The late
    // client quits after its hundredth Relay; the others follow.
    public class Peer : MonoBehaviour
    {
        string role;
        string folder;
        float started;
        bool connecting;
        int moves = -1;
        float stillSince = -1;
        NetworkPlayer first;
        public GameObject rocket;
        GameObject rocketClone;
        NetworkViewID rocketID;
        float lastRelay = -1;
        int counts;
        int relays;
        bool done;

        void Log(string text) { Debug.Log(role + ": " + text); }

        void Start()
        {
            role = System.Environment.GetEnvironmentVariable("NETWORK_ROLE");
            folder = System.Environment.GetEnvironmentVariable("NETWORK_FOLDER");
            started = Time.realtimeSinceStartup;
            Network.sendRate = 60;
            if (role == "server")
            {
                Log("InitializeServer " + Network.InitializeServer(4, 0, false) + ", view " + networkView.viewID +
                    " mine " + networkView.isMine);
                networkView.group = 40;
                Log("ship observes " + networkView.observed.GetType().Name + ", " + networkView.stateSynchronization +
                    ", group " + networkView.group + "; scoreboard observes " +
                    ((Score)FindObjectOfType(typeof(Score))).networkView.observed.GetType().Name);
                Publish("port_first", Network.player.port.ToString());
            }
        }

        void Publish(string name, string text)
        {
            System.IO.File.WriteAllText(folder + "/" + name + ".part", text);
            System.IO.File.Move(folder + "/" + name + ".part", folder + "/" + name);
        }

        bool Exists(string name) { return System.IO.File.Exists(folder + "/" + name); }

        void Update()
        {
            if (Time.realtimeSinceStartup - started > 60.0f)
            {
                Log("gave up");
                Application.Quit();
                return;
            }
            if (role != "server" && !connecting && Exists("port_" + role))
            {
                connecting = true;
                int port = int.Parse(System.IO.File.ReadAllText(folder + "/port_" + role));
                Log("Connect " + Network.Connect("127.0.0.1", port));
            }
            if (role == "server" && moves >= 0 && moves < 10)
            {
                moves++;
                transform.position = new Vector3(moves, 2 * moves, 0);
                rocketClone.transform.position = new Vector3(5 + moves, 0, 0);
                if (moves == 10)
                {
                    ((Score)FindObjectOfType(typeof(Score))).value = 42;
                    stillSince = Time.realtimeSinceStartup;
                }
            }
            // The calls go once the last move and the score have had several
            // send intervals to arrive (state and calls share one ordered
            // channel).
            if (role == "server" && stillSince > 0 && Time.realtimeSinceStartup - stillSince > 0.3f)
            {
                stillSince = -1;
                Checks();
                networkView.RPC("Count", RPCMode.OthersBuffered, 0);
                for (int i = 1; i <= 100; i++)
                    networkView.RPC("Count", RPCMode.Others, i);
            }
            // Some send intervals after the last call the late one reports
            // where the initial state put the ship, and everyone quits.
            if (role == "late" && lastRelay > 0 && Time.realtimeSinceStartup - lastRelay > 0.5f)
            {
                lastRelay = -1;
                Log("finally ship at " + transform.position.x + " " + transform.position.y + ", score " +
                    ((Score)FindObjectOfType(typeof(Score))).value + ", " + RocketPlace());
                Publish("late_done", "1");
            }
            if (Exists("late_done") && !done)
            {
                done = true;
                Log("quitting");
                if (role != "server")
                    Network.Disconnect();
                Application.Quit();
            }
        }

        void OnPlayerConnected(NetworkPlayer player)
        {
            Log("OnPlayerConnected " + player);
            if (player.ToString() == "1")
            {
                first = player;
                moves = 0;
                rocketClone = (GameObject)Network.Instantiate(rocket, new Vector3(5, 0, 0), Quaternion.identity, 0);
                Log("Instantiate " + rocketClone.name + " view " + rocketClone.networkView.viewID + " mine " +
                    rocketClone.networkView.isMine);
            }
            else
                networkView.RPC("LateIsIn", first, player);
        }

        void OnConnectedToServer()
        {
            Log("OnConnectedToServer as " + Network.player + ", view " + networkView.viewID + " mine " +
                networkView.isMine + " owner " + networkView.owner);
        }

        [RPC]
        void Count(int i, NetworkMessageInfo info)
        {
            counts++;
            if (counts != i + 1)
                Log("Count " + i + " out of order as call " + counts);
            if (i == 0 || i == 100)
                Log("Count " + i + " from " + info.sender + ", ship at " + transform.position.x + " " +
                    transform.position.y + ", score " + ((Score)FindObjectOfType(typeof(Score))).value);
            if (i == 100)
                Log(RocketPlace());
            if (role == "first" && i == 100)
                networkView.RPC("FirstDone", RPCMode.Server);
        }

        // The argument rules, on the server with the first client in.
        void Checks()
        {
            networkView.RPC("RocketIs", RPCMode.OthersBuffered, rocketClone.networkView.viewID);
            networkView.RPC("Types", RPCMode.Others, true, -7, 2.5f, "text", first, networkView.viewID,
                            new Vector3(1, 2, 3), new Quaternion(0, 0, 0.5f, 1), new int[] { 4, 5, 6 },
                            new Vector3[] { new Vector3(7, 8, 9) }, new byte[] { 200, 1 }, new NetworkViewID[0]);
            networkView.RPC("Text", RPCMode.All, new string('x', 5000));
            networkView.RPC("Names", RPCMode.Others, (object)new string[] { "a", "b" });
            networkView.RPC("Types", RPCMode.Others, 1, 2);
            networkView.RPC("Count", RPCMode.Others, "not a number");
            Network.maxConnections = -1;
            Log("maxConnections after -1: " + Network.maxConnections);
            Network.maxConnections = 4;
            try
            {
                int v = 0;
                new BitStream().Serialize(ref v);
            }
            catch (System.NullReferenceException e)
            {
                Log("a BitStream without a packer: NullReferenceException " + e.Message);
            }
        }

        [RPC]
        void Types(bool b, int i, float f, string s, NetworkPlayer p, NetworkViewID id, Vector3 v, Quaternion q,
                   int[] ints, Vector3[] vectors, byte[] bytes, NetworkViewID[] ids)
        {
            Log("Types " + b + " " + i + " " + f + " " + s + " " + p + " " + id + " " + v.x + "," + v.y + "," + v.z +
                " " + q.z + "," + q.w + " " + ints.Length + ":" + ints[0] + ints[1] + ints[2] + " " +
                vectors[0].z + " " + bytes[0] + "," + bytes[1] + " " + ids.Length);
        }

        [RPC]
        void RocketIs(NetworkViewID id)
        {
            rocketID = id;
            NetworkView view = NetworkView.Find(id);
            Log("RocketIs " + id + ", found " + (view != null ? view.gameObject.name : "nothing"));
        }

        string RocketPlace()
        {
            NetworkView view = NetworkView.Find(rocketID);
            return view != null ? "rocket at " + view.transform.position.x : "no rocket";
        }

        [RPC]
        void Text(string s) { Log("Text of " + s.Length + " characters"); }

        [RPC]
        void Names(string[] names) { Log("Names ran"); }

        [RPC]
        void FirstDone(NetworkMessageInfo info)
        {
            Log("FirstDone from " + info.sender);
            Publish("port_late", Network.player.port.ToString());
        }

        [RPC]
        void LateIsIn(NetworkPlayer late)
        {
            Log("LateIsIn " + late);
            for (int i = 1; i <= 100; i++)
                networkView.RPC("Relay", late, i, "n" + i);
        }

        [RPC]
        void Relay(int i, string text, NetworkMessageInfo info)
        {
            relays++;
            if (i != relays || text != "n" + i || i == 1)
                Log("Relay " + i + " " + text + " from " + info.sender + ", relay " + relays);
            if (i == 100)
            {
                Log("Relay 100 " + text + ", relay " + relays);
                lastRelay = Time.realtimeSinceStartup;
            }
        }

        void OnDisconnectedFromServer(NetworkDisconnection info)
        {
            Log("OnDisconnectedFromServer " + info);
        }
    }
}

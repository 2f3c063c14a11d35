using KavioEngine;

namespace Physics2DGame
{
    // Counts the fixed steps (it runs first in each, before the physics
    // step), sets the scene in motion at chosen steps, and ends the game.
    public class Stepper : MonoBehaviour
    {
        public static int step;
        public Rigidbody2D left, right, fast;
        public BoxCollider2D disabled;
        public EdgeCollider2D floor;

        // One fixed step a frame: frames of 1/50 s, the fixed step's length.
        void Awake() { Time.captureFramerate = 50; }

        void FixedUpdate()
        {
            ++step;
            if (step == 1)
            {
                left.velocity = new Vector2(3.0f, 0.0f);
                right.velocity = new Vector2(-1.0f, 0.0f);
                floor.points = new Vector2[] { new Vector2(9.0f, 9.0f) };
                Debug.Log("Floor: " + floor.pointCount + " points after a one-point assignment");
            }
            if (step == 10)
            {
                fast.position = new Vector2(80.595f, 0.0f);
                fast.velocity = new Vector2(20.0f, 0.0f);
            }
            if (step == 20)
            {
                disabled.enabled = false;
                Debug.Log("Dropped: collider disabled at step 20");
            }
            if (step == 170)
            {
                Reporter.Summary();
                Application.Quit();
            }
        }
    }

    // Logs the 2D messages its game object receives: each Enter and Exit
    // with what the Collision2D says, and Stay counted per other object.
    public class Reporter : MonoBehaviour
    {
        static System.Collections.Generic.List<Reporter> s_All = new System.Collections.Generic.List<Reporter>();
        System.Collections.Generic.Dictionary<string, int> m_Stays = new System.Collections.Generic.Dictionary<string, int>();
        System.Collections.Generic.Dictionary<string, int> m_WindowStays = new System.Collections.Generic.Dictionary<string, int>();
        public int windowStart = 150, windowEnd = 160;

        void Awake() { s_All.Add(this); }

        static string F(Vector2 v) { return "(" + v.x.ToString("0.00") + ", " + v.y.ToString("0.00") + ")"; }

        void Report(string message, Collision2D collision)
        {
            string body = collision.rigidbody == null ? "none" : collision.rigidbody.name;
            string normal = collision.contacts.Length > 0 ? F(collision.contacts[0].normal) : "none";
            Debug.Log(name + ": " + message + " from " + collision.collider.name + " at step " + Stepper.step +
                      ", body " + body + ", normal " + normal + ", relative " + F(collision.relativeVelocity));
        }

        void OnCollisionEnter2D(Collision2D collision) { Report("OnCollisionEnter2D", collision); }
        void OnCollisionExit2D(Collision2D collision) { Report("OnCollisionExit2D", collision); }
        void OnCollisionStay2D(Collision2D collision)
        {
            string other = collision.collider.name;
            int count;
            m_Stays.TryGetValue(other, out count);
            m_Stays[other] = count + 1;
            if (Stepper.step > windowStart && Stepper.step <= windowEnd)
            {
                m_WindowStays.TryGetValue(other, out count);
                m_WindowStays[other] = count + 1;
            }
        }
        void OnTriggerEnter2D(Collider2D other) { Debug.Log(name + ": OnTriggerEnter2D from " + other.name); }

        public static void Summary()
        {
            foreach (Reporter reporter in s_All)
            {
                foreach (var entry in reporter.m_Stays)
                {
                    int window;
                    reporter.m_WindowStays.TryGetValue(entry.Key, out window);
                    Debug.Log(reporter.name + ": " + entry.Value + " stays from " + entry.Key + ", " + window +
                              " of them in steps " + (reporter.windowStart + 1) + "-" + reporter.windowEnd);
                }
                Rigidbody2D body = reporter.GetComponent<Rigidbody2D>();
                if (body != null)
                    Debug.Log(reporter.name + ": sleeping " + body.IsSleeping());
            }
        }
    }
}

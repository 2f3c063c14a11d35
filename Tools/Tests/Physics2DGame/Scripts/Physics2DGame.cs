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

    // Asks the 2D world about the ramp, spins the pendulum, pushes the car,
    // and logs what the joints kept.
    public class Prober : MonoBehaviour
    {
        public HingeJoint2D pendulum;
        public Rigidbody2D car, trailer, weight;
        float m_Largest, m_Smallest;

        static string F(Vector2 v) { return "(" + v.x.ToString("0.00") + ", " + v.y.ToString("0.00") + ")"; }
        static string Name(Collider2D collider) { return collider == null ? "none" : collider.name; }

        void FixedUpdate()
        {
            if (Stepper.step == 1)
            {
                pendulum.GetComponent<Rigidbody2D>().angularVelocity = 1146.0f;
                car.velocity = new Vector2(2.0f, 1.0f);
                RaycastHit2D hit = Physics2D.Raycast(new Vector2(101.0f, 5.0f), new Vector2(0.0f, -1.0f));
                Debug.Log("Probe: ray hit " + Name(hit.collider) + " at " + F(hit.point) + ", fraction " +
                          hit.fraction.ToString("0.00") + ", normal " + F(hit.normal));
                Debug.Log("Probe: point in " + Name(Physics2D.OverlapPoint(new Vector2(101.0f, 0.5f))));
                RaycastHit2D[] from = Physics2D.LinecastAll(new Vector2(101.0f, 0.5f), new Vector2(110.0f, 0.5f));
                Debug.Log("Probe: linecast from inside, " + from.Length + " hit, fraction " + from[0].fraction.ToString("0.00") +
                          ", normal " + F(from[0].normal));
                RaycastHit2D cast = Physics2D.CircleCast(new Vector2(110.0f, 0.5f), 0.5f, new Vector2(-1.0f, 0.0f));
                Debug.Log("Probe: circle cast hit " + Name(cast.collider) + ", fraction " + cast.fraction.ToString("0.00"));
            }
            float angle = pendulum.jointAngle;
            m_Largest = Mathf.Max(m_Largest, angle);
            m_Smallest = Mathf.Min(m_Smallest, angle);
            if (Stepper.step == 160)
            {
                Debug.Log("Pendulum: within 31 degrees " + (m_Largest <= 31.0f && m_Smallest >= -31.0f) +
                          ", beyond 29 degrees " + (m_Largest >= 29.0f || m_Smallest <= -29.0f));
                Debug.Log("Weight: hangs at " + weight.position.y.ToString("0.0"));
                Vector2 apart = car.position - trailer.position;
                Debug.Log("Car: " + ((float)System.Math.Sqrt(apart.x * apart.x + apart.y * apart.y)).ToString("0.0") +
                          " from the trailer, moved " +
                          (car.position.x > 160.5f));
            }
        }
    }
}

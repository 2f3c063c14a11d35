// Casts rays and sweeps into the written level and drives a body through
// the rigid body's API, logging what it finds after a number of fixed
// steps, then quits.
using System.Globalization;
using KavioEngine;

public class RayProbe : MonoBehaviour
{
    const int steps = 20;
    int fixedUpdates;

    static string Exact(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    void Start()
    {
        RaycastHit hit;
        if (Physics.Raycast(new Vector3(3, 10, 0), Vector3.down, out hit))
            Debug.Log("RayProbe: ground " + Exact(hit.distance) + " " + Exact(hit.point.y) + " " + hit.collider.name);
        RaycastHit[] all = Physics.RaycastAll(new Vector3(0, 20, 0), Vector3.down);
        Debug.Log("RayProbe: all " + all.Length);
    }

    void FixedUpdate()
    {
        // Each FixedUpdate comes before its step: call n + 1 sees n steps.
        ++fixedUpdates;
        Rigidbody driven = GameObject.Find("Driven").GetComponent<Rigidbody>();
        Vector3 velocity = driven.velocity;
        driven.velocity = new Vector3(2, velocity.y, 0);
        if (fixedUpdates != steps + 1)
            return;
        Rigidbody ball = GameObject.Find("Ball").GetComponent<Rigidbody>();
        RaycastHit hit;
        bool swept = ball.SweepTest(Vector3.down, out hit);
        Debug.Log("RayProbe: sweep " + swept + " " + Exact(hit.distance) + " " + Exact(ball.position.y) + " " +
                  (hit.collider != null ? hit.collider.name : "none"));
        Debug.Log("RayProbe: driven " + Exact(driven.position.x));
        Application.Quit();
    }
}

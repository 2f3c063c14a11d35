// On each crate of the pile and on the ball: counts the OnCollisionEnter
// messages its body receives and, in the level's report, says where it
// rests (whole millimetres). The pile's totals are the sum over the bodies.
using KavioEngine;

public class PileProbe : MonoBehaviour
{
    static int s_Bodies;
    static int s_Enters;

    int m_Enters;

    void Start()
    {
        ++s_Bodies;
        GameController.LevelEnds += Report;
    }

    void OnDestroy()
    {
        GameController.LevelEnds -= Report;
    }

    void OnCollisionEnter(Collision collision)
    {
        ++m_Enters;
        ++s_Enters;
    }

    void Report()
    {
        Vector3 p = transform.position;
        Debug.Log("Pile: " + name + " rests at " + Demo.Millimetres(p.x) + " " + Demo.Millimetres(p.y) + " " +
                  Demo.Millimetres(p.z) + " mm after " + m_Enters + " collision enters");
        if (name == "Ball")
            Debug.Log("Pile: " + s_Bodies + " bodies simulated, " + s_Enters + " collision enters in all");
    }
}

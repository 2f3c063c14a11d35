// On the ball of the 2D slope: counts the fixed steps from the level's
// start, logs how far down the slope the ball has rolled and how far it has
// turned after 50 steps (1 s of fixed steps of 0.02 s), and the step in
// which it enters the trigger down the slope.
using KavioEngine;

public class SlopeProbe : MonoBehaviour
{
    const int kMeasureStep = 50;

    int m_Steps;
    Vector2 m_Start;
    Rigidbody2D m_Body;

    void Start()
    {
        m_Body = GetComponent<Rigidbody2D>();
        m_Start = m_Body.position;
        GameController.LevelEnds += Report;
    }

    void OnDestroy()
    {
        GameController.LevelEnds -= Report;
    }

    void FixedUpdate()
    {
        ++m_Steps;
        if (m_Steps != kMeasureStep)
            return;
        Vector2 moved = m_Body.position - m_Start;
        float rolled = Mathf.Sqrt(moved.x * moved.x + moved.y * moved.y);
        Debug.Log("Slope: after " + kMeasureStep + " steps the ball rolled " + Demo.Millimetres(rolled) +
                  " mm and turned " + Demo.Fixed(-m_Body.rotation, 0) + " degrees");
    }

    void OnTriggerEnter2D(Collider2D other)
    {
        Debug.Log("Slope: the ball entered " + other.name + " in step " + m_Steps);
    }

    void Report()
    {
        Debug.Log("Slope: the ball is at " + Demo.Millimetres(m_Body.position.x) + " " +
                  Demo.Millimetres(m_Body.position.y) + " mm after " + m_Steps + " steps");
    }
}

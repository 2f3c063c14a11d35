// Moves its object along x at `speed` units a second, steered by the
// "Horizontal" input axis (no keys in batch mode: 0), and reports where it
// is every tenth frame. Positions are logged in whole millimetres.
using KavioEngine;

public class Mover : MonoBehaviour
{
    // Units a second. (Constant: the data-folder writer stores no field values.)
    const float speed = 2.0f;

    int m_Frames;

    void Start()
    {
        Debug.Log("Mover: Start at x = " + Millimetres(transform.position.x) + " mm");
    }

    void Update()
    {
        float steer = Input.GetAxis("Horizontal");
        transform.position = transform.position + new Vector3((speed + steer) * Time.deltaTime, 0.0f, 0.0f);
        if (++m_Frames % 10 == 0)
            Debug.Log("Mover: frame " + m_Frames + ", x = " + Millimetres(transform.position.x) + " mm");
    }

    static int Millimetres(float metres)
    {
        return (int)System.Math.Round(metres * 1000.0);
    }
}

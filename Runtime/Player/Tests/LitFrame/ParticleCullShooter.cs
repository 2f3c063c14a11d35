// Turns its camera away from the particle system "Emitter" for a while and
// back, logging the system's particle count before, while away and once
// back with the time the system has played; then a screenshot and the end.
using KavioEngine;

public class ParticleCullShooter : MonoBehaviour
{
    int m_Frames;
    float m_Start;

    void Update()
    {
        ++m_Frames;
        ParticleSystem system = GameObject.Find("Emitter").GetComponent<ParticleSystem>();
        if (m_Frames == 1)
            m_Start = Time.time;
        if (m_Frames == 10)
        {
            Debug.Log("Particles before: " + system.particleCount);
            transform.rotation = Quaternion.Euler(0, 180, 0);
        }
        else if (m_Frames == 40)
        {
            Debug.Log("Particles away: " + system.particleCount);
            transform.rotation = Quaternion.Euler(0, 0, 0);
        }
        else if (m_Frames == 45)
        {
            Debug.Log("Particles back: " + system.particleCount + " after " + (Time.time - m_Start));
            Application.CaptureScreenshot("LitFrame.png");
        }
        else if (m_Frames == 48)
            Application.Quit();
    }
}

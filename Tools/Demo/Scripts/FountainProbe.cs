// On the fountain's emitter: in the level's report, how many particles the
// fountain and its sparks (its death sub-emitter) hold.
using KavioEngine;

public class FountainProbe : MonoBehaviour
{
    public ParticleSystem sparks;

    void Start()
    {
        GameController.LevelEnds += Report;
    }

    void OnDestroy()
    {
        GameController.LevelEnds -= Report;
    }

    void Report()
    {
        int fountain = GetComponent<ParticleSystem>().particleCount;
        Debug.Log("Fountain: " + fountain + " drops and " + sparks.particleCount + " sparks alive, " +
                  (fountain + sparks.particleCount) + " particles in all");
    }
}

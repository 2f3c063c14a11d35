// On the agent of the field: asks the navigation mesh for the way from
// where it stands to its goal round the wall's end (and again once the rock
// has carved its hole), sends it there, adds up
// the ground it covers frame by frame, and in the level's report says
// where it is and what the terrain's height is under the camera and under
// the goal.
using KavioEngine;

public class FieldWalker : MonoBehaviour
{
    public Transform goal;
    public Transform viewer;

    NavMeshAgent m_Agent;
    Vector3 m_Last;
    float m_Walked;

    static string Point(Vector3 v)
    {
        return "(" + Demo.Fixed(v.x, 3) + " " + Demo.Fixed(v.y, 3) + " " + Demo.Fixed(v.z, 3) + ")";
    }

    Vector3 m_Start;
    int m_Frames;

    void Start()
    {
        m_Agent = GetComponent<NavMeshAgent>();
        m_Start = transform.position;
        LogPath("path");
        m_Agent.SetDestination(goal.position);
        m_Last = transform.position;
        GameController.LevelEnds += Report;
    }

    // The way from where the agent started to the goal, as the mesh has it
    // now: in Start the rock has not carved it yet; it has by the third
    // frame.
    void LogPath(string what)
    {
        NavMeshPath path = new NavMeshPath();
        bool found = NavMesh.CalculatePath(m_Start, goal.position, NavMesh.AllAreas, path);
        string corners = "";
        float length = 0.0f;
        for (int i = 0; i < path.corners.Length; ++i)
        {
            corners += " " + Point(path.corners[i]);
            if (i > 0)
                length += Vector3.Distance(path.corners[i - 1], path.corners[i]);
        }
        Debug.Log("Field: " + what + " found " + found + ", " + path.corners.Length + " corners" + corners + ", " +
                  Demo.Millimetres(length) + " mm long");
    }

    void Update()
    {
        if (++m_Frames == 3)
            LogPath("carved path");
    }

    void OnDestroy()
    {
        GameController.LevelEnds -= Report;
    }

    void LateUpdate()
    {
        m_Walked += Vector3.Distance(m_Last, transform.position);
        m_Last = transform.position;
    }

    void Report()
    {
        Terrain terrain = Terrain.activeTerrain;
        Debug.Log("Field: the agent walked " + Demo.Millimetres(m_Walked) + " mm and stands at " +
                  Point(transform.position) + ", " + Demo.Millimetres(m_Agent.remainingDistance) + " mm from its goal");
        Debug.Log("Field: terrain height " + Demo.Millimetres(terrain.SampleHeight(viewer.position)) +
                  " mm under the camera, " + Demo.Millimetres(terrain.SampleHeight(goal.position)) + " mm under the goal");
    }
}

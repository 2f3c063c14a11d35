// Meshes built and read by scripts, and the filter that hands a game
// object's mesh to its renderer.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class MeshFilter : Component {}
}

#pragma once

// The renderers' side of RenderersInterface (updates, lightmap indices, a
// filter's mesh and a renderer's materials for callers below), installed
// while the Renderer class is initialised.

void InstallRenderersOwner();
void RemoveRenderersOwner();

// Hands Renderer, MeshRenderer, MeshFilter, LineRenderer and TrailRenderer to the class table (call from
// a ClassStartup's RegisterClassOwners).
void RegisterRendererClasses();

#pragma once

// The UI canvas module: its three classes, UIRenderer (222), RectTransform
// (224) and Canvas (223), handed to the class table as the module's own.
// When the classes are initialised, each subscribes to "OnTransformChanged",
// the rect transforms become the owner of Transform::SetParent's re-parent
// hooks, and the Canvas class makes the canvas manager and fills the frame
// routine's three UI hooks: the layout at frame start, the world-space
// canvases just before rendering (also in batch mode), the overlay canvases
// after the cameras and before the GUI repaint. The module binds no
// scripting calls.
//
// Call from a ClassStartup's RegisterClassOwners.
void RegisterUIModule();

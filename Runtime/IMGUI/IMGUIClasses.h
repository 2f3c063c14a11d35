#pragma once

// Registers the GUI element classes (GUIElement, GUILayer, GUIText,
// GUITexture) with the class table and installs the GUI as the owner of
// GUIStateInterface: the frame routine's event dispatch and repaint, the
// scripting host's OnGUI behaviours and their control-id lists, and the
// cameras' GUI layers. Call from a ClassStartup's RegisterClassOwners.
void RegisterIMGUIClasses();

#pragma once

// What the GUI draws with, found once and then kept: the GUI default font
// (the font styles without their own use; set by a skin, else the built-in
// "Arial.ttf"), the built-in default font, the built-in skin, three materials
// made from the built-in GUI shaders (blit, blend and text) and the 16 x 16
// clip texture through which the clip-aware GUI shaders cut drawing off at
// the current clip rect (GUIClipStack.h).
//
// Everything is made lazily on first use with hide flags 13 (never saved)
// and lives until CleanupGUIResources (engine clean-up, tests). Missing
// built-in resources answer null; only a missing built-in font is logged.
// Main thread only.

class Font;
class Material;
class Object;
class Texture2D;

// Font::InitializeDefaultFont: the GUI default font becomes the given font,
// or, without one, the built-in "Arial.ttf" (none when it is missing).
void InitializeDefaultFont(Font* font);
// The GUI default font; null when none was set or it is gone.
Font* GetGUIDefaultFont();
// The built-in "Arial.ttf"; null, after the log message "Couldn't load
// default font or font material!", when there is none.
Font* GetBuiltinDefaultFont();

// The built-in skin "GameSkin/GameSkin.guiskin" for index 0; null for the
// other two and when it is missing.
Object* GetBuiltinSkin(int index);
Object* GetDefaultSkin();

// The materials of "Internal-GUITextureBlit.shader",
// "Internal-GUITextureClip.shader" (backgrounds, images, cursors and
// selections) and "Internal-GUITextureClipText.shader" (text); null when the
// shader is missing. Making one also makes the clip texture.
Material* GetGUIBlitMaterial();
Material* GetGUIBlendMaterial();
Material* GetGUITextMaterial();

// The clip texture (Alpha8, 255 inside, 0 on its outer ring, point-filtered
// and clamped), made once and installed as the global "_GUIClipTexture" with
// its texture matrix "_GUIClipTextureMatrix" and eye-space coordinates.
void InitializeGUIClipTexture();
Texture2D* GetGUIClipTexture();

// Blinks of the text cursor per second: 1000 / the system caret blink time
// in milliseconds.
float GetCursorFlashSpeed();

// Forgets every kept object (destroying the ones made here).
void CleanupGUIResources();

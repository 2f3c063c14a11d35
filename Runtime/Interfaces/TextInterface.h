#pragma once

// Owner: fonts and text. Null: no text meshes are ever generated, so the
// cache is always empty. Main thread only.

class TextInterface
{
public:
    virtual ~TextInterface() = default;
    // Empties the cache of generated text meshes (after a scene load, at
    // clean-up and in the shut-down's object destruction).
    virtual void EmptyTextMeshCache() {}
    // Frees the cached text meshes not used in the last `frames` frames.
    virtual void FreeUnusedTextMeshes(int /*frames*/) {}
    // The frame's end: the font frame counter (the dynamic font textures'
    // clock of what the frame used) advances by one.
    virtual void EndOfFrame() {}
};

TextInterface& GetTextInterface();
void SetTextInterface(TextInterface* owner);

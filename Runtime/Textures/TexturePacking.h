#pragma once

// Texture atlases: many textures copied into one, each reported as the
// rectangle it landed in (normalised texture coordinates). Identical inputs
// share one place; a binary tree of free rectangles chooses the places; the
// atlas grows in powers of two up to a maximum and, when even that is too
// small, the inputs shrink step by step. DXT1/DXT5 inputs at full size are
// copied block by block into a DXT atlas; everything else goes through RGBA
// pixels into an ARGB32 atlas. Main thread only.

#include <deque>

#include "Runtime/Core/Math/Rect.h"

class Texture2D;

// A node of the packer's tree: a free rectangle that is either taken whole
// (used), split into two children, or still free. Nodes live in the store
// of the tree they belong to.
class PackNode
{
public:
    using Store = std::deque<PackNode>;

    PackNode(Store& store, const Rectf& rect) : m_Store(&store), rect(rect) {}

    // The node a width x height rectangle (plus padding) takes, splitting
    // free nodes on the way; null when it fits nowhere. Aligned splits keep
    // places on multiples of 4 (block-compressed atlases).
    PackNode* Insert(int width, int height, int padding, bool aligned);

    PackNode* left = nullptr;
    PackNode* right = nullptr;

private:
    PackNode* Split(const Rectf& leftRect, const Rectf& rightRect);

    Store* m_Store;

public:
    Rectf rect;
    bool used = false;
};

// Packs `count` textures (null entries allowed; they get (0, 0, 0, 0)) into
// the atlas no larger than min(maxSize, the device's maximum texture size).
// With `upload` the atlas gets its mip maps (uncompressed formats) and goes
// to the device, losing its data afterwards with `makeNoLongerReadable`.
// False, with the atlas and rectangles untouched, when no layout is found.
bool PackTextures(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* outRects, int padding,
                  bool upload, bool makeNoLongerReadable);

// The layout and copy stage over distinct, non-null textures; the atlas is
// re-initialised with `creationFlags` (plus mip maps when an input has them).
bool PackTexturesImpl(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* outRects,
                      int padding, int creationFlags);

/*
 * Packs several textures into one atlas and reports where each one landed as a rectangle in 0 to 1
 * coordinates. PackTextures removes nulls and repeats, then PackTexturesImpl picks sizes and a
 * copy mode, searches for a layout with a tree of PackNode rectangles, creates the atlas and
 * copies the texels. The layout search ends before the atlas is touched, since its format depends
 * on whether textures had to shrink. Copying goes block by block when the inputs are suitable DXT
 * textures of unchanged size, and through pixels otherwise.
 */
#include "Runtime/Textures/TexturePacking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageDecompression.h"
#include "Runtime/Textures/Images/ImageOperations.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Atlases copied block by block: every input DXT1, or DXT1 and DXT5 with at
// least one DXT5; anything else goes through RGBA pixels.
enum BlockMode
{
    kBlockModeNone = 0,
    kBlockModeDXT1 = 1,
    kBlockModeDXT5 = 2
};

// After this many shrink steps at the maximum size there is no layout.
constexpr int kMaxShrinkSteps = 100;

struct PackedSize
{
    int width;
    int height;
};

// Copies the block-compressed levels of a texture into a DXT atlas at the
// node's place, down the chains while the place stays on block edges.
void CopyBlocks(Texture2D& atlas, const Texture2D& texture, const PackNode& node)
{
    const uint8_t* source = texture.GetRawImageData();
    // An unreadable source is logged and skipped; the packing goes on, and its place in the atlas
    // keeps the zeros written earlier.
    if (!source)
    {
        ErrorStringObject(Format("Could not read texture data for texture '%s'. Make sure that Read/Write access is "
                                 "enabled in the texture importer advanced settings\n",
                                 texture.GetName()),
                          texture.GetInstanceID());
        return;
    }
    const TextureFormat atlasFormat = atlas.GetTextureFormat(), format = texture.GetTextureFormat();
    // Block size follows the atlas, not the source, because the offset below counts atlas blocks.
    // At x 16, y 8 in a 64 wide DXT1 atlas with 8-byte blocks it is (2 * 16 + 4) * 8 = 288.
    const int blockBytes = GetBlockBytes(atlasFormat);
    const int levels = std::min(atlas.CountDataMipmaps(), texture.CountDataMipmaps());
    int x = int(node.rect.x), y = int(node.rect.y);
    int extentWidth = int(node.rect.width), extentHeight = int(node.rect.height);
    int atlasWidth = atlas.GetDataWidth();
    int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    for (int level = 0; level < levels; ++level)
    {
        // Rows of blocks: the atlas levels are powers of two, so below a
        // width of 4 there is a single block column.
        const size_t offset = (size_t(y / 4) * size_t((atlasWidth + 3) / 4) + size_t(x / 4)) * size_t(blockBytes);
        uint8_t* destination = atlas.GetRawImageData() +
                               CalculateMipMapOffset(atlas.GetDataWidth(), atlas.GetDataHeight(), atlasFormat, level) +
                               offset;
        const uint8_t* levelData =
            source + CalculateMipMapOffset(texture.GetDataWidth(), texture.GetDataHeight(), format, level);
        // The formats differ only when a DXT1 texture goes into a DXT5 atlas, whose larger blocks
        // need converting instead of a plain copy.
        if (format == atlasFormat)
            PadCompressedImage(format, levelData, width, height, destination, atlasWidth, height, false);
        else
            ConvertDXT1ToDXT5Blocks(levelData, width, height, destination, atlasWidth);

        x /= 2;
        y /= 2;
        extentWidth /= 2;
        extentHeight /= 2;
        // The sides stop at 4, because a level smaller than that still takes up one whole block.
        atlasWidth = std::max(atlasWidth / 2, 4);
        width = std::max(width / 2, 4);
        height = std::max(height / 2, 4);
        // A smaller level can be copied only while its place begins on a block edge and spans at
        // least one block. From x 16, y 8 the next places are 8, 4 and then 4, 2, so two levels
        // are copied and the loop ends.
        if (x % 4 != 0 || y % 4 != 0 || extentWidth < 4 || extentHeight < 4)
            break;
    }
}

// Copies a texture's levels as pixels into an ARGB32 atlas, each scaled to
// its rectangle where the sizes differ.
void CopyPixels(Texture2D& atlas, const Texture2D& texture, const PackNode& node, PackedSize size, int padding,
                Image& scratch)
{
    int x = int(node.rect.x), y = int(node.rect.y);
    // A node is accepted when it is up to half a texel too small, so the size is also limited by
    // the node less its padding. It never drops below one texel.
    int copyWidth = std::min(size.width, std::max(int(node.rect.width - float(padding)), 1));
    int copyHeight = std::min(size.height, std::max(int(node.rect.height - float(padding)), 1));
    int width = size.width, height = size.height;
    const int levels = std::min(atlas.CountDataMipmaps(), texture.CountDataMipmaps());
    for (int level = 0; level < levels; ++level)
    {
        ImageReference source;
        if (!texture.GetWriteImageReference(&source, 0, level))
        {
            // Without direct access to the level, the texture is extracted into the scratch image
            // at the level's packed size. The source then refers to the scratch memory, which must
            // stay unchanged until the blit is done.
            scratch.SetImage(width, height, kTexFormatRGBA32, false);
            if (texture.ExtractImage(&scratch))
                source = scratch;
        }
        ImageReference destination;
        // If neither way gave texels, this level is skipped and its place stays zero.
        if (source.GetImageData() && atlas.GetWriteImageReference(&destination, 0, level))
        {
            // Sizes differ when packing shrank the texture: a 4096 wide source packed at 2048 is
            // scaled down at each level.
            const bool sameSize = source.GetWidth() == copyWidth && source.GetHeight() == copyHeight;
            destination.ClipImage(x, y, copyWidth, copyHeight)
                .BlitImage(source, sameSize ? ImageReference::kBlitCopy : ImageReference::kBlitBilinearScale);
        }
        x /= 2;
        y /= 2;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        copyWidth = std::max(copyWidth / 2, 1);
        copyHeight = std::max(copyHeight / 2, 1);
    }
}
} // namespace

// Both children are created together, so a node with a left child has a right one too; Insert
// relies on that. The nodes live in the shared store and are linked by plain pointers, so they
// must not move when it grows.
PackNode* PackNode::Split(const Rectf& leftRect, const Rectf& rightRect)
{
    left = &m_Store->emplace_back(*m_Store, leftRect);
    right = &m_Store->emplace_back(*m_Store, rightRect);
    return left;
}

// Finds a free place by walking the tree: it recurses into left children and loops into right
// ones. A free leaf that is too large is cut along the axis with more room to spare, and the
// search goes on in the left part, which fits that axis closely. After at most two cuts the place
// is taken. A null result means that nothing below this node has room.
PackNode* PackNode::Insert(int width, int height, int padding, bool aligned)
{
    const float w = float(width), h = float(height), p = float(padding);
    PackNode* node = this;
    for (;;)
    {
        if (node->left)
        {
            if (PackNode* taken = node->left->Insert(width, height, padding, aligned))
                return taken;
            node = node->right;
            continue;
        }
        const Rectf r = node->rect;
        // The half texel absorbs float rounding in the node's sides.
        if (node->used || r.width - p + 0.5f < w || r.height - p + 0.5f < h)
            return nullptr;
        const float dw = r.width - w, dh = r.height - h;
        // A leaf is taken once the spare room is at most twice the padding on both axes. Aligned
        // packing also accepts less than 4 texels to spare, since a further cut on block edges
        // would gain nothing.
        if ((dw <= 2 * p && dh <= 2 * p) || (aligned && dw < 4 && dh < 4))
        {
            node->used = true;
            return node;
        }
        // For 32 x 16 with padding 2 in a free 64 x 64 node, the spare room is 32 and 48, so the
        // height is cut first at 18. The left part, 64 x 18, is then cut at 34, and the resulting
        // 34 x 18 node is taken.
        if (dw > dh)
        {
            int k = int(p + w);
            // The neighbour starts on the next multiple of 4, so that it can be copied as blocks:
            // 34 becomes 36. The left part keeps its width of 34, and the strip between belongs to
            // neither.
            if (aligned)
                k = (k + 3) & ~3;
            node = node->Split(Rectf(r.x, r.y, w + p, r.height),
                               Rectf(r.x + float(k), r.y, (r.x + r.width) - (r.x + float(k)), r.height));
        }
        else
        {
            int k = int(p + h);
            if (aligned)
                k = (k + 3) & ~3;
            node = node->Split(Rectf(r.x, r.y, r.width, h + p),
                               Rectf(r.x, r.y + float(k), r.width, (r.y + r.height) - (r.y + float(k))));
        }
    }
}

bool PackTexturesImpl(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* outRects,
                      int padding, int creationFlags)
{
    maxSize = std::max(maxSize, 8);
    // A negative padding would let places reach past their node, and block
    // copies past the atlas.
    padding = std::max(padding, 0);

    dynamic_array<PackedSize> sizes(count, kMemTempAlloc);
    int blockMode = kBlockModeDXT1;
    bool someMipMapped = false, someWithoutMipMaps = false;
    int64_t totalArea = 0;
    for (int i = 0; i < count; ++i)
    {
        const Texture2D& texture = *textures[i];
        PackedSize& size = sizes[i];
        size = {texture.GetDataWidth(), texture.GetDataHeight()};
        // Each axis is halved on its own, so the proportions may change: with a maximum of 1024,
        // 2048 x 512 becomes 1024 x 512. Resizing needs pixels, which rules out block copies.
        while (size.width > maxSize)
        {
            size.width /= 2;
            blockMode = kBlockModeNone;
        }
        while (size.height > maxSize)
        {
            size.height /= 2;
            blockMode = kBlockModeNone;
        }
        const TextureFormat format = texture.GetTextureFormat();
        // None is final: the step up to DXT5 starts only from DXT1, so no later texture can bring
        // block copying back.
        if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            blockMode = kBlockModeNone;
        else if (format == kTexFormatDXT5 && blockMode == kBlockModeDXT1)
            blockMode = kBlockModeDXT5;
        if (texture.HasMipMap())
            someMipMapped = true;
        else
            someWithoutMipMaps = true;
        totalArea += int64_t(size.width) * size.height;
    }
    // The inputs' levels are copied as they are in block mode, so a mix of textures with and
    // without mips goes through pixels.
    if (someMipMapped && someWithoutMipMaps)
        blockMode = kBlockModeNone;

    dynamic_array<int> order(count, kMemTempAlloc);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    // The largest areas go first, while the free rectangles are still big. The stable sort keeps
    // equal areas in input order, so the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&sizes](int a, int b) {
        return int64_t(sizes[a].width) * sizes[a].height > int64_t(sizes[b].width) * sizes[b].height;
    });

    // The first guess is near the total area: three 64 x 64 textures cover 12288 texels, the root
    // is 110 and the width 128, then 12288 / 128 = 96 gives a height of 128. The width is at least
    // 1 even for no area, so the division holds.
    const int side = int(std::sqrt(float(totalArea)));
    int width = std::min(NextPowerOfTwoSide(side), maxSize);
    int height = std::min(int64_t(NextPowerOfTwoSide(int(std::min<int64_t>(totalArea / width, maxSize)))),
                          int64_t(maxSize));

    PackNode::Store store;
    dynamic_array<PackNode*> nodes(count, kMemTempAlloc);
    for (int shrinkSteps = 0;;)
    {
        // Each attempt starts with an empty tree. Clearing the store invalidates the node pointers
        // of the last attempt, and a successful one sets them all again.
        store.clear();
        PackNode& root = store.emplace_back(store, Rectf(0, 0, float(width), float(height)));
        bool placed = true;
        for (int i = 0; i < count && placed; ++i)
        {
            const int index = order[i];
            nodes[index] = root.Insert(sizes[index].width, sizes[index].height, padding, blockMode != kBlockModeNone);
            placed = nodes[index] != nullptr;
        }
        if (placed)
            break;

        // At the full size only the textures can give way: 100 x 60 becomes 75 x 45. Those with a
        // side of 4 or less are left alone. The loss of block mode also ends the alignment to 4 in
        // the next attempt.
        if (width == maxSize && height == maxSize)
        {
            for (PackedSize& size : sizes)
                if (size.width > 4 && size.height > 4)
                {
                    size.width = size.width * 3 / 4;
                    size.height = size.height * 3 / 4;
                }
            blockMode = kBlockModeNone;
            // Giving up here leaves the atlas untouched, because it is created only after the
            // loop.
            if (++shrinkSteps >= kMaxShrinkSteps)
                return false;
        }
        else if (width == maxSize)
            height *= 2;
        else if (height == maxSize)
            width *= 2;
        else if (width < height)
            width *= 2;
        else
            height *= 2;
    }

    const TextureFormat format = blockMode == kBlockModeDXT1   ? kTexFormatDXT1
                                 : blockMode == kBlockModeDXT5 ? kTexFormatDXT5
                                                               : kTexFormatARGB32;
    const int flags = creationFlags | (someMipMapped ? Texture2D::kMipmapMask : 0);
    if (!atlas.InitTexture(width, height, format, flags, 1))
        return false;

    for (int i = 0; i < count; ++i)
    {
        const Rectf& place = nodes[i]->rect;
        Rectf& out = outRects[i];
        out.x = place.x / float(width);
        out.y = place.y / float(height);
        // The rectangle covers the texture's packed size, not its node, so padding stays outside.
        // At x 34 with size 30 in a 128 wide atlas it runs from 34 / 128 to 64 / 128.
        out.width = (place.x + float(sizes[i].width)) / float(width) - out.x;
        out.height = (place.y + float(sizes[i].height)) / float(height) - out.y;
    }

    // Padding, unused space and levels that are not copied must hold defined texels, so all of the
    // atlas is zeroed before the copies.
    std::memset(atlas.GetRawImageData(), 0, size_t(atlas.GetCompleteImageSize()));
    Image scratch;
    for (int index : order)
    {
        if (blockMode != kBlockModeNone)
            CopyBlocks(atlas, *textures[index], *nodes[index]);
        else
            CopyPixels(atlas, *textures[index], *nodes[index], sizes[index], padding, scratch);
    }
    return true;
}

bool PackTextures(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* outRects, int padding,
                  bool upload, bool makeNoLongerReadable)
{
    maxSize = std::min(maxSize, GetGraphicsCaps().maxTextureSize);

    // Each distinct texture once, in first-seen order; -1 for null entries.
    dynamic_array<Texture2D*> unique(kMemTempAlloc);
    dynamic_array<int> entries(count, kMemTempAlloc);
    std::unordered_map<const Texture2D*, int> seen;
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        if (!texture)
        {
            entries[i] = -1;
            continue;
        }
        // The index offered is the one the texture gets if it is new; for a repeat, the map
        // returns the earlier one. The list A, null, A, B gives entries 0, -1, 0, 1, and both
        // places of A later receive the same rectangle.
        const auto [it, inserted] = seen.emplace(texture, int(unique.size()));
        if (inserted)
            unique.push_back(texture);
        entries[i] = it->second;
    }

    dynamic_array<Rectf> rects(unique.size(), kMemTempAlloc);
    // With nothing but nulls the packing is skipped, yet the call still succeeds. On failure the
    // caller's rectangles have not been written.
    if (!unique.empty() && !PackTexturesImpl(atlas, maxSize, int(unique.size()), unique.data(), rects.data(),
                                             padding, upload ? 0 : Texture2D::kKeepPreviousData))
        return false;
    for (int i = 0; i < count; ++i)
        outRects[i] = entries[i] < 0 ? Rectf() : rects[entries[i]];

    // Without upload, makeNoLongerReadable has no effect.
    if (upload)
    {
        // A compressed atlas keeps the levels copied as blocks; a pixel atlas has its mips
        // rebuilt. This comes before the data may be given up below.
        if (!IsCompressedTextureFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipMaps();
        if (makeNoLongerReadable)
            atlas.MakeNoLongerReadable();
        atlas.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    }
    return true;
}

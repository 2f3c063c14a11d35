// A Texture2D as the mouse cursor's image source.

#include "Runtime/Textures/Texture2D.h"

#include <algorithm>

bool Texture2D::BlitCursorImage(int width, int height, uint8_t* rgba) const
{
    // An empty source or target stops here, so the divisions below never meet a zero size.
    if (!IsReadable() || width <= 0 || height <= 0 || GetDataWidth() <= 0 || GetDataHeight() <= 0)
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Texel centres: a target 2 wide samples u at 0.25 and 0.75.
            const ColorRGBA color = GetPixelBilinear(0, (float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
            uint8_t* texel = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // Adding 0.5 rounds to nearest: 0.5 becomes 128.
            for (int c = 0; c < 4; ++c)
                texel[c] = uint8_t(std::clamp(color[c], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return true;
}

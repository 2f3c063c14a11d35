/*
 * Reads the options of a camera line into a CameraComponentDescription and applies such a
 * description to a made Camera. Values are checked while reading, so a bad one is refused with a
 * reason, and ApplyWrittenCamera passes the fields on without checking them again.
 */
#include "Tools/DataFolderWriter/WrittenCameras.h"

#include <cerrno>
#include <cstdlib>

#include "Runtime/Camera/Camera.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// A whole number from 0 to 2^32 - 1, decimal or with "0x" in hexadecimal.
bool ParseMask(const std::string& word, uint32_t& mask)
{
    // Needs at least one character after the prefix. A bare '0x' is therefore read as decimal,
    // where parsing stops at the 'x' and the word is refused.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* digits = word.c_str() + (hex ? 2 : 0);
    // strtoull accepts a sign and would turn '-1' into a huge value instead of failing, so signs
    // are refused first, also after '0x'.
    if (word.empty() || *digits == '-' || *digits == '+')
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    if (end == digits || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull)
        return false;
    mask = uint32_t(value);
    return true;
}
} // namespace

// Options may come in any order, and one that is absent leaves its field in `out` as it was. On a
// refusal, fields read before the bad option have already changed.
std::string ParseCameraStatement(const std::vector<std::string>& w, CameraComponentDescription& out)
{
    for (size_t i = 1; i < w.size(); ++i)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        if (option == "fov" && hasValue)
        {
            if (!ParseFloat(w[++i], out.fieldOfView) || out.fieldOfView < 1.0f || out.fieldOfView > 179.0f)
                return "a camera's field of view is a number of degrees from 1 to 179";
        }
        else if ((option == "near" || option == "far") && hasValue)
        {
            float& distance = option == "near" ? out.nearClip : out.farClip;
            if (!ParseFloat(w[++i], distance))
                return "a camera's " + option + " distance is a number";
        }
        else if (option == "orthographic" && hasValue)
        {
            out.orthographic = true;
            if (!ParseFloat(w[++i], out.orthographicSize) || out.orthographicSize <= 0.0f)
                return "a camera's orthographic size is a number above 0 (half the view's height)";
        }
        else if (option == "clear" && hasValue)
        {
            // Taking the next word here keeps the two uses of 'depth' apart: in 'clear depth depth
            // 2' the first is the clear mode and the second the option.
            const std::string& kind = w[++i];
            out.clearFlags = kind == "skybox" ? 1 : kind == "color" ? 2 : kind == "depth" ? 3 : kind == "nothing" ? 4 : 0;
            if (out.clearFlags == 0)
                return "a camera clears to its 'skybox', its background 'color', the 'depth' only or 'nothing'";
        }
        else if (option == "background")
        {
            if (!ParseFloats(w, i + 1, 4, out.background))
                return "a camera's background is four numbers 'background R G B A'";
            // Moves to the last of the four numbers; the loop's ++i then reaches the next option.
            // With 'background' at 1, i becomes 5 and then 6.
            i += 4;
        }
        else if (option == "rect")
        {
            if (!ParseFloats(w, i + 1, 4, out.rect))
                return "a camera's rect is four numbers 'rect X Y W H', fractions of the screen";
            i += 4;
        }
        else if (option == "depth" && hasValue)
        {
            if (!ParseFloat(w[++i], out.depth))
                return "a camera's depth is a number";
        }
        else if (option == "cullingmask" && hasValue)
        {
            if (!ParseMask(w[++i], out.cullingMask))
                return "a camera's culling mask is a whole number from 0 to 4294967295 (or 0x and hexadecimal "
                       "digits), a bit for each layer";
        }
        else
            return "unknown camera option '" + option + "'";
    }
    // The camera's own consistency check would move them silently.
    if (!out.orthographic && out.nearClip < 0.01f)
        return "a perspective camera's near distance is at least 0.01";
    // Checked after the loop because near and far may come in either order, or one may keep its
    // earlier value. A near of 0.3 with a far of 0.305 is refused, as far must reach about 0.31.
    // This holds for orthographic cameras too.
    if (out.farClip < out.nearClip + 0.01f)
        return "a camera's far distance is at least 0.01 beyond its near distance";
    return std::string();
}

// The cast is unchecked, so the caller must pass an object that really is a Camera.
void ApplyWrittenCamera(Object& object, const CameraComponentDescription& d)
{
    Camera& camera = static_cast<Camera&>(object);
    camera.SetFov(d.fieldOfView);
    camera.SetNear(d.nearClip);
    camera.SetFar(d.farClip);
    camera.SetOrthographic(d.orthographic);
    camera.SetOrthographicSize(d.orthographicSize);
    camera.SetClearFlags(d.clearFlags);
    camera.SetBackgroundColor(ColorRGBA(d.background[0], d.background[1], d.background[2], d.background[3]));
    camera.SetNormalizedViewportRect(Rectf(d.rect[0], d.rect[1], d.rect[2], d.rect[3]));
    camera.SetDepth(d.depth);
    camera.SetCullingMask(d.cullingMask);
}

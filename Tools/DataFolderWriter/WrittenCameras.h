#pragma once

// The fields of a Camera component that the data-folder writer stores, given
// by the game description's "camera" statement (after an "object" line).
// Applied through the camera's own setters, so the stored form is the
// engine's; fields the statement does not give keep the class's defaults.

#include <cstdint>
#include <string>
#include <vector>

class Object;

struct CameraComponentDescription
{
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f; // half the view's height, in world units
    int clearFlags = 1;            // 1 skybox, 2 solid colour, 3 depth only, 4 nothing
    float background[4] = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f}; // the viewport in fractions of the screen: x, y, width, height
    float depth = 0.0f;                       // lower depths draw first
    uint32_t cullingMask = 0xFFFFFFFFu;       // the layers it draws, a bit each
};

// camera [fov DEGREES] [near X] [far X] [orthographic SIZE]
//        [clear skybox|color|depth|nothing] [background R G B A]
//        [rect X Y W H] [depth N] [cullingmask MASK]
// Empty when used, else the reason.
std::string ParseCameraStatement(const std::vector<std::string>& words, CameraComponentDescription& out);

// The description's fields through the Camera's setters (the object is a
// Camera, reset).
void ApplyWrittenCamera(Object& camera, const CameraComponentDescription& description);

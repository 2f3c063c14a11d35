#pragma once

// A camera's image filters and the full-target blits that filters and
// scripts draw with.
//
// ImageFilters keeps two lists of filters (those run after the opaque
// queues, and the final ones), each ordered by the position of the filter's
// component on its game object, and runs one list as a chain: every filter
// reads the previous one's output and the last one renders into the chain's
// destination. The chain passes temporaries of the render-texture pool
// between filters: temp A (with depth: the scene is drawn into it) and temp
// B (without) live from Prepare to the end of the final DoRender; the
// intermediates a chain makes live within that DoRender. With high dynamic
// range on, the first filter that says its output is low dynamic range
// switches every later intermediate to the default format.
//
// While a filter runs, the chain context (process-wide, saved and restored
// around each DoRender so chains nest) makes a blit into the chain's final
// destination keep the scene's depth buffer.
//
// The blits draw a unit quad in immediate mode over the bound target with a
// material's passes; a source whose vertical texel size is negative (an
// upside-down render texture) is sampled with v flipped. Failures are
// logged ("Invalid pass number for Graphics.Blit", the render-texture
// message once per process) and draw nothing. A temporary the pool cannot
// make is passed on as null. Main thread only.

#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Interfaces/CameraInterface.h"

class Material;
class RenderTexture;
class Shader;
class Texture;

class ImageFilters
{
public:
    ImageFilters() = default;
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Into the opaque or the final list, after the last entry whose
    // component index is not greater than the new one's (else first).
    void AddFilter(const CameraImageFilter& filter);
    // Every entry of that component and callback, from both lists.
    void RemoveFilter(const CameraImageFilter& filter);
    bool HasFilters() const { return !m_Opaque.empty() || !m_Final.empty(); }
    const std::vector<CameraImageFilter>& GetOpaqueFilters() const { return m_Opaque; }
    const std::vector<CameraImageFilter>& GetFinalFilters() const { return m_Final; }

    // Takes temp A and temp B (nothing without filters unless forced).
    void Prepare(bool force, bool hdr, int antiAliasing);
    // The texture the final filters read: temp A or temp B.
    RenderTexture* GetSourceTexture(bool forceBlit, bool direct) const;
    // Runs the opaque or the final list into the destination (null: the
    // screen).
    void DoRender(RenderTexture* destination, bool forceBlit, bool opaque, bool direct, bool hdr);

    RenderTexture* GetTempA() const { return m_TempA; }
    RenderTexture* GetTempB() const { return m_TempB; }
    // The target the last chain ended in.
    RenderTexture* GetResultTarget() const { return m_ResultTarget; }
    // Gives temp A and temp B back (a render that ends without its final
    // chain).
    void ReleaseTemporaries();

private:
    RenderTexture* SwitchToLDR(RenderTexture* texture, bool linear);
    void ReleaseTemp(RenderTexture*& texture);

    std::vector<CameraImageFilter> m_Opaque;
    std::vector<CameraImageFilter> m_Final;
    RenderTexture* m_TempA = nullptr;
    RenderTexture* m_TempB = nullptr;
    RenderTexture* m_ResultTarget = nullptr;
};

// A pooled temporary of the screen's size (half of it on an axis when
// asked) in the default or the HDR format, with a 24-bit depth buffer when
// asked; null when the pool cannot make it.
RenderTexture* GetImageFilterTempBuffer(bool depth, bool hdr, bool linear, int antiAliasing, bool halfWidth,
                                        bool halfHeight);

// The colour and depth surfaces a blit into the destination binds (null:
// the screen's); inside a filter, the chain's final destination of the
// source's size keeps the source's depth.
void GetBlitTargetSurfaces(RenderTexture* destination, RenderSurfaceHandle& color, RenderSurfaceHandle& depth);

// Draws the material's pass (-1: every pass) over the destination with
// "_MainTex" = the source when the material has it. The destination is
// bound when asked, and always while an anti-aliased texture is active.
void BlitWithMaterial(Texture* source, RenderTexture* destination, Material* material, int pass,
                      bool bindDestination);
// BlitWithMaterial with the "Hidden/BlitCopy" material, every pass, bound.
void BlitCopy(Texture* source, RenderTexture* destination);
// The destination always bound; texture coordinate k of each vertex is its
// base coordinate moved by offsets[k] texels of the source. Offsets past
// the device's texture-coordinate units are dropped.
void BlitMultiTap(Texture* source, RenderTexture* destination, Material* material, const Vector2f* offsets,
                  int count);
// The unit quad at depth 0.1 in immediate mode, u running 0..u and v 0..v
// (v..0 when flipped).
void DrawBlitQuad(bool flip, float u, float v);

// The material of "Hidden/BlitCopy" (made once, hide flags 13); null
// without the shader.
Material* GetBlitCopyMaterial();

// A hidden built-in shader by name through the script mapper, else the
// built-in resource of that file name; null when neither has it.
Shader* FindHiddenShader(const char* name, const char* resourceName);
// The process-wide material of such a shader, made on first use with hide
// flags 13 and found again by instance id (a missing shader leaves it null
// and the next call looks again).
Material* GetHiddenShaderMaterial(int& materialID, const char* name, const char* resourceName);

// Forgets the process-wide flags (the once-only message) for tests.
void ResetImageFiltersForTests();

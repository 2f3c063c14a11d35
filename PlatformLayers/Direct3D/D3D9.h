/*
 * Declares what a Direct3D 9 device layer needs to compile without the system's headers:
 * constants, plain records and abstract interfaces. Control starts at the module functions at the
 * end, which yield a Direct3DCreate9Function. That creates an IDirect3D9, used to list adapters
 * and modes and test formats before CreateDevice returns the IDirect3DDevice9 that makes resources
 * and draws. Calls report through HRESULT or a plain count, and objects come back through out
 * pointers. Method order here is this header's own, so the objects behind the interfaces must be
 * built against these same declarations.
 */
#pragma once

// The Direct3D 9 interfaces the Direct3D 9 device calls: the numeric values
// of the public enumerations and the methods of IDirect3D9 and
// IDirect3DDevice9 it uses, as abstract classes. The library behind them is
// found by name ("d3d9.dll") among the modules installed in this process; a
// plain build installs none, so loading fails and device selection moves on.
// Nothing here includes an engine header.

#include <cstddef>
#include <cstdint>

// Exactly 32 bits, so bit 31, the failure flag, is the sign bit even where long has 64 bits.
typedef int32_t HRESULT;
// A plain integer rather than an enumeration, because four-character codes share the same number
// space as the small enumerated formats.
typedef uint32_t D3DFORMAT;
// Only the pointer type is used, so window handles pass through without the platform's window
// header.
struct HWND__;

enum : HRESULT
{
    D3D_OK = 0,
    // The cast turns a code with its top bit set into a negative number: 0x8876086A becomes
    // -2005530518. Without it the initializer would be a narrowing conversion to int32_t, which
    // does not compile.
    D3DERR_NOTAVAILABLE = int32_t(0x8876086A),
    D3DERR_DEVICELOST = int32_t(0x88760868),
    D3DERR_INVALIDCALL = int32_t(0x8876086C),
    D3DERR_OUTOFVIDEOMEMORY = int32_t(0x8876017C),
    D3D_E_FAIL = int32_t(0x80004005),
    D3DERR_DEVICENOTRESET = int32_t(0x88760869),
    D3DERR_DRIVERINTERNALERROR = int32_t(0x88760827),
    // Positive, so D3DFailed(D3D_S_FALSE) is false. Code that polls a query must compare with
    // D3D_OK to tell finished from pending.
    D3D_S_FALSE = 1,
};
inline bool D3DFailed(HRESULT hr)
{
    // Tests the sign only, so D3D_OK and positive status codes both count as success.
    return hr < 0;
}

enum : uint32_t
{
    D3D_SDK_VERSION = 32,
    D3DADAPTER_DEFAULT = 0,
};

enum : uint32_t
{
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
};

// Formats.
enum : uint32_t
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    // Names list channels from the highest bits to the lowest: a pixel reads as 0xAARRGGBB, which
    // on a little-endian machine lies in memory as the bytes B, G, R, A.
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,
    D3DFMT_G16R16F = 112,
    D3DFMT_G32R32F = 115,
    D3DFMT_A8 = 28,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_L16 = 81,
    D3DFMT_R16F = 111,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_A32B32G32R32F = 116,
};
constexpr D3DFORMAT D3DMakeFourCC(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte: 'D', 'X', 'T', '1' gives 0x31545844. Going
    // through uint8_t first keeps a negative char from sign-extending over the other bytes.
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
constexpr D3DFORMAT D3DFMT_DXT1 = D3DMakeFourCC('D', 'X', 'T', '1');
constexpr D3DFORMAT D3DFMT_DXT3 = D3DMakeFourCC('D', 'X', 'T', '3');
constexpr D3DFORMAT D3DFMT_DXT5 = D3DMakeFourCC('D', 'X', 'T', '5');
// INTZ, RAWZ and DF16 are driver extensions for depth that shaders can sample. Support varies by
// adapter, so ask CheckDeviceFormat before creating one.
constexpr D3DFORMAT D3DFMT_INTZ = D3DMakeFourCC('I', 'N', 'T', 'Z');
constexpr D3DFORMAT D3DFMT_RAWZ = D3DMakeFourCC('R', 'A', 'W', 'Z');
constexpr D3DFORMAT D3DFMT_DF16 = D3DMakeFourCC('D', 'F', '1', '6');
// Also a driver extension: a colour target without real storage, for depth-only passes, since
// Direct3D 9 requires a surface in render target slot 0.
constexpr D3DFORMAT D3DFMT_NULL = D3DMakeFourCC('N', 'U', 'L', 'L');

// Render states.
enum D3DRENDERSTATETYPE : uint32_t
{
    // The one named enumeration here. SetRenderState and GetRenderState take this type, so a
    // computed state number needs an explicit cast, and a constant from another group does not
    // compile as a state.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Fog start, end and density, point size and both depth biases are floats passed as their raw
    // bits in the uint32_t value: 1.0f goes in as 0x3F800000. A numeric conversion would pass 1, a
    // tiny denormal.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_LIGHTING = 137,
    D3DRS_POINTSIZE = 154,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    // The CCW stencil states below take effect only while this is on; otherwise the ordinary
    // stencil states apply to both windings.
    D3DRS_TWOSIDEDSTENCILMODE = 185,
    D3DRS_CCW_STENCILFAIL = 186,
    D3DRS_CCW_STENCILZFAIL = 187,
    D3DRS_CCW_STENCILPASS = 188,
    D3DRS_CCW_STENCILFUNC = 189,
    D3DRS_SRGBWRITEENABLE = 194,
    D3DRS_DEPTHBIAS = 195,
    // While this is off, the three alpha states below are ignored and alpha blends with the colour
    // factors and operation.
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};

enum : uint32_t
{
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
};
enum : uint32_t
{
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};
enum : uint32_t
{
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum : uint32_t
{
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    // The SAT forms clamp and the plain INCR and DECR wrap: with 8 stencil bits, INCRSAT leaves
    // 255 at 255 while INCR takes it to 0.
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};
enum : uint32_t
{
    D3DCULL_NONE = 1,
    // The name gives the winding that is discarded, not the one that is kept.
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};
enum : uint32_t
{
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
};
enum : uint32_t
{
    D3DFILL_WIREFRAME = 2,
    D3DFILL_SOLID = 3,
};

// Transform slots and sampler states.
enum : uint32_t
{
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    // World matrix 0. The other slots are also plain numbers; texture stage n uses D3DTS_TEXTURE0
    // + n, so stage 2 is 18.
    D3DTS_WORLD = 256,
    D3DTS_TEXTURE0 = 16,
};
enum : uint32_t
{
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
    // The TCI values occupy the upper 16 bits of D3DTSS_TEXCOORDINDEX, and the low bits still hold
    // a coordinate set index. Camera-space normals with set 1 are 0x10000 | 1 = 0x10001.
    D3DTSS_TCI_CAMERASPACENORMAL = 0x10000,
    D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000,
    D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
    D3DTSS_TCI_SPHEREMAP = 0x40000,
};
struct D3DCOLORVALUE9
{
    float r, g, b, a;
};
struct D3DMATERIAL9
{
    // The order here is Diffuse, Ambient, Specular, while D3DLIGHT9 has Diffuse, Specular,
    // Ambient. Fill both by member name, since a positional initializer carried from one to the
    // other swaps two colours.
    D3DCOLORVALUE9 Diffuse, Ambient, Specular, Emissive;
    float Power;
};
struct D3DLIGHT9
{
    uint32_t Type;
    D3DCOLORVALUE9 Diffuse, Specular, Ambient;
    float Position[3];
    float Direction[3];
    // Theta and Phi are the full inner and outer cone angles of a spot light in radians, with
    // Theta no larger than Phi.
    float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};
enum : uint32_t
{
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
};
enum : uint32_t
{
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    // ARG0 is the third operand, read only by operations that take three, such as multiply-add and
    // lerp.
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
};
enum : uint32_t
{
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // A flag added to a count: COUNT3 | PROJECTED is 259 and divides the coordinates by the third
    // component.
    D3DTTFF_PROJECTED = 256,
};
// Vertex samplers follow the sixteen pixel samplers.
enum : uint32_t
{
    D3DDMAPSAMPLER = 256,
    // Vertex sampler n is 257 + n, not 16 + n, because 256 itself is the displacement map sampler.
    D3DVERTEXTEXTURESAMPLER0 = D3DDMAPSAMPLER + 1,
};

// Capability bits.
enum : uint32_t
{
    D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000,
    // Reports support. The flag that requests it at creation is D3DCREATE_PUREDEVICE, which has a
    // different value.
    D3DDEVCAPS_PUREDEVICE = 0x00100000,
    D3DPRASTERCAPS_MIPMAPLODBIAS = 0x00002000,
    D3DPRASTERCAPS_SCISSORTEST = 0x01000000,
    D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS = 0x02000000,
    D3DPRASTERCAPS_DEPTHBIAS = 0x04000000,
    D3DPMISCCAPS_BLENDOP = 0x00000800,
    D3DPMISCCAPS_SEPARATEALPHABLEND = 0x00020000,
    // Has the same value as D3DSTENCILCAPS_TWOSIDED, so a bit means something only against its own
    // field: this one with VertexProcessingCaps, the other with StencilCaps.
    D3DVTXPCAPS_TEXGEN_SPHEREMAP = 0x00000100,
    D3DSTENCILCAPS_TWOSIDED = 0x00000100,
};
constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor)
{
    // Vertex shader 3.0 gives 0xFFFE0300. Versions of one kind compare correctly as integers, but
    // pixel versions start at 0xFFFF0000 and exceed any vertex version, so never compare across
    // kinds. The minor number must stay below 256 or it spills into the major.
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t D3DPS_VERSION(uint32_t major, uint32_t minor)
{
    return 0xFFFF0000u | (major << 8) | minor;
}

// Creation.
enum : uint32_t
{
    // Without this flag the runtime switches the calling thread's floating-point unit to single
    // precision, which affects the rest of the program's double arithmetic.
    D3DCREATE_FPU_PRESERVE = 0x00000002,
    D3DCREATE_MULTITHREADED = 0x00000004,
    D3DCREATE_PUREDEVICE = 0x00000010,
    // A device is created with exactly one of the software, hardware and mixed flags, and
    // PUREDEVICE goes only with hardware.
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040,
    D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080,
};
enum : uint32_t
{
    D3DPRESENT_INTERVAL_DEFAULT = 0,
    D3DPRESENT_INTERVAL_ONE = 1,
    D3DPRESENT_INTERVAL_TWO = 2,
    D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
};
enum : uint32_t
{
    // Back buffer contents are undefined after Present, so a frame cannot rely on the previous
    // one. Multisampled back buffers need this effect.
    D3DSWAPEFFECT_DISCARD = 1,
};
enum : uint32_t
{
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
};
enum : uint32_t
{
    D3DUSAGE_DEPTHSTENCIL = 0x00000002,
    D3DUSAGE_WRITEONLY = 0x00000008,
    D3DUSAGE_DYNAMIC = 0x00000200,
    D3DUSAGE_RENDERTARGET = 0x00000001,
    D3DUSAGE_AUTOGENMIPMAP = 0x00000400,
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_CLAMP = 3,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DPTEXTURECAPS_MIPMAP = 0x00004000,
    D3DPTEXTURECAPS_MIPCUBEMAP = 0x00010000,
    D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x00008000,
    D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x04000000,
    D3DRTYPE_SURFACE = 1,
    // Resources in the default pool must be released before Reset, or it fails. Managed ones
    // survive, as the runtime keeps a system-memory copy.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DQUERYTYPE_EVENT = 8,
    // Timestamps are raw ticks, and become time only when divided by the result of a TIMESTAMPFREQ
    // query.
    D3DQUERYTYPE_TIMESTAMP = 10,
    D3DQUERYTYPE_TIMESTAMPFREQ = 12,
};

struct D3DDISPLAYMODE
{
    uint32_t Width;
    uint32_t Height;
    uint32_t RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS
{
    // In windowed mode a zero width or height takes the size of the window's client area.
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    uint32_t BackBufferCount;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t SwapEffect;
    HWND__* hDeviceWindow;
    int32_t Windowed;
    int32_t EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    uint32_t Flags;
    // Must be zero when Windowed is set.
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t PresentationInterval;
};

struct D3DADAPTER_IDENTIFIER9
{
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    // The two halves join as (uint64_t(high) << 32) | low, the form in which driver versions can
    // be compared as one number.
    uint32_t DriverVersionLowPart;
    uint32_t DriverVersionHighPart;
    uint32_t VendorId;
    uint32_t DeviceId;
    uint32_t SubSysId;
    uint32_t Revision;
};

// The members of the capability record this layer reads, in the record's
// order (the other members are left out).
struct D3DCAPS9
{
    // With members left out, offsets differ from the system's own record, so this must be filled
    // by field and not by a raw copy.
    uint32_t DeviceType;
    uint32_t AdapterOrdinal;
    uint32_t Caps2;
    uint32_t PresentationIntervals;
    uint32_t DevCaps;
    uint32_t PrimitiveMiscCaps;
    uint32_t RasterCaps;
    uint32_t ZCmpCaps;
    uint32_t SrcBlendCaps;
    uint32_t DestBlendCaps;
    uint32_t TextureCaps;
    uint32_t TextureFilterCaps;
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    uint32_t MaxTextureAspectRatio;
    uint32_t MaxAnisotropy;
    uint32_t StencilCaps;
    uint32_t FVFCaps;
    uint32_t TextureOpCaps;
    uint32_t MaxTextureBlendStages;
    uint32_t MaxSimultaneousTextures;
    uint32_t VertexProcessingCaps;
    uint32_t MaxActiveLights;
    uint32_t MaxUserClipPlanes;
    uint32_t MaxVertexBlendMatrices;
    uint32_t MaxStreams;
    uint32_t VertexShaderVersion;
    uint32_t MaxVertexShaderConst;
    uint32_t PixelShaderVersion;
    uint32_t NumSimultaneousRTs;
    uint32_t DeclTypes;
    uint32_t StretchRectFilterCaps;
};

struct D3DVIEWPORT9
{
    // A corner plus a size, unlike D3DRECT9, which holds two corners.
    uint32_t X;
    uint32_t Y;
    uint32_t Width;
    uint32_t Height;
    float MinZ;
    float MaxZ;
};

struct D3DRECT9
{
    int32_t left;
    int32_t top;
    // Right and bottom are exclusive: 0, 0, 640, 480 covers 640 by 480 pixels, so the width is
    // right - left.
    int32_t right;
    int32_t bottom;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    uint32_t Type;
    uint32_t Usage;
    uint32_t Pool;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t Width;
    uint32_t Height;
};
struct D3DLOCKED_RECT
{
    // Bytes from one row to the next, which may exceed width times pixel size, so copy row by row.
    // For DXT formats a row is a line of 4x4 blocks: a 64-pixel-high level has 16 rows.
    int32_t Pitch;
    void* pBits;
};

enum : uint32_t
{
    D3DCLEAR_TARGET = 1,
    D3DCLEAR_ZBUFFER = 2,
    D3DCLEAR_STENCIL = 4,
    D3DPOOL_SYSTEMMEM = 2,
    D3DLOCK_READONLY = 0x10,
    // DISCARD hands back fresh memory and drops the old contents; NOOVERWRITE promises not to
    // touch data that queued draws still use. Both are for buffers and textures made with
    // D3DUSAGE_DYNAMIC.
    D3DLOCK_DISCARD = 0x2000,
    D3DLOCK_NOOVERWRITE = 0x1000,
    D3DTEXF_NONE = 0,
    D3DISSUE_END = 1,
    // Pushes queued commands to the driver. A loop that polls without it can wait on a query that
    // was never submitted.
    D3DGETDATA_FLUSH = 1,
    // Two-byte indices, so one can address vertices 0 to 65535.
    D3DFMT_INDEX16 = 101,
    // A value to write to D3DRS_POINTSIZE, not a state number, although it carries the D3DRS
    // prefix.
    D3DRS_POINTSIZE_RESZ = 0x7FA05000,
};
enum : uint32_t
{
    // Draw calls count primitives, not vertices. Twelve vertices make 12 points, 6 lines in a
    // list, 11 in a strip, 4 triangles in a list or 10 in a strip.
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
};

// Reference-counted objects.
class IUnknown9
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    // Protected, so holders cannot delete an object through this base and must give up their
    // reference with Release.
    virtual ~IUnknown9() = default;
};

class IDirect3DSurface9 : public IUnknown9
{
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* outDesc) = 0;
    // rect null: the whole surface.
    virtual HRESULT LockRect(D3DLOCKED_RECT* outRect, const D3DRECT9* rect, uint32_t flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};
class IDirect3DBaseTexture9 : public IUnknown9
{
};
class IDirect3DTexture9 : public IDirect3DBaseTexture9
{
public:
    virtual uint32_t GetLevelCount() = 0;
    // The returned surface carries a reference that the caller must Release. One left held also
    // keeps the texture's memory alive.
    virtual HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** outSurface) = 0;
    virtual HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* outRect, const D3DRECT9* rect, uint32_t flags) = 0;
    virtual HRESULT UnlockRect(uint32_t level) = 0;
};
struct D3DLOCKED_BOX
{
    int32_t RowPitch;
    // Bytes between depth slices: texel row y of slice z starts at pBits + z * SlicePitch + y *
    // RowPitch.
    int32_t SlicePitch;
    void* pBits;
};
class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9
{
public:
    virtual HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* outBox, const void* box, uint32_t flags) = 0;
    virtual HRESULT UnlockBox(uint32_t level) = 0;
};
class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9
{
public:
    // Faces +X, -X, +Y, -Y, +Z, -Z.
    virtual HRESULT GetCubeMapSurface(uint32_t face, uint32_t level, IDirect3DSurface9** outSurface) = 0;
    virtual HRESULT LockRect(uint32_t face, uint32_t level, D3DLOCKED_RECT* outRect, const D3DRECT9* rect,
                             uint32_t flags) = 0;
    virtual HRESULT UnlockRect(uint32_t face, uint32_t level) = 0;
};
class IDirect3DVertexBuffer9 : public IUnknown9
{
public:
    // Offset and size are in bytes, and zero for both locks the whole buffer. Unlock before
    // drawing from it.
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** outData, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};
class IDirect3DIndexBuffer9 : public IUnknown9
{
public:
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** outData, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};
// Adds no methods, but being a type of its own stops a pixel shader from being passed to
// SetVertexShader.
class IDirect3DVertexShader9 : public IUnknown9
{
};
class IDirect3DPixelShader9 : public IUnknown9
{
};
class IDirect3DQuery9 : public IUnknown9
{
public:
    // D3DISSUE_END marks the point in the command stream that GetData then reports on, so issue
    // before polling.
    virtual HRESULT Issue(uint32_t flags) = 0;
    // D3D_OK when done, D3D_S_FALSE while pending.
    virtual HRESULT GetData(void* data, uint32_t size, uint32_t flags) = 0;
};
class IDirect3DVertexDeclaration9 : public IUnknown9
{
};

struct D3DVERTEXELEMENT9
{
    uint16_t Stream;
    // In bytes from the start of the vertex: after a FLOAT3 position at 0, the next element sits
    // at 12.
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};
// Elements are handed over as a bare array, so padding would shift every entry after the first.
static_assert(sizeof(D3DVERTEXELEMENT9) == 8, "a vertex element is 8 bytes");
enum : uint8_t
{
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_FLOAT16_2 = 15,
    D3DDECLTYPE_FLOAT16_4 = 16,
    // The type of the closing element, whose Stream is 0xFF. CreateVertexDeclaration takes no
    // count, so an array without that entry would be read past its end.
    D3DDECLTYPE_UNUSED = 17,
    D3DDECLMETHOD_DEFAULT = 0,
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_COLOR = 10,
};

class IDirect3DDevice9 : public IUnknown9
{
public:
    // Valid once TestCooperativeLevel returns D3DERR_DEVICENOTRESET; while it returns
    // D3DERR_DEVICELOST the device cannot be reset yet. After success, states are back at their
    // defaults and must be set again.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** outSurface) = 0;
    // Setting index 0 also resets the viewport to the full surface, so call SetViewport
    // afterwards. Index 0 cannot be null; higher indices accept null to unbind.
    virtual HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                              uint32_t multiSample, uint32_t quality, int32_t discard,
                                              IDirect3DSurface9** outSurface, void* sharedHandle) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       IDirect3DVertexBuffer9** outBuffer, void* sharedHandle) = 0;
    virtual HRESULT CreateQuery(uint32_t type, IDirect3DQuery9** outQuery) = 0;
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** outDeclaration) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* outValue) = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual HRESULT SetTexture(uint32_t sampler, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual HRESULT SetTransform(uint32_t state, const float matrix[16]) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetScissorRect(const D3DRECT9* rect) = 0;
    virtual HRESULT SetSoftwareVertexProcessing(int32_t software) = 0;
    virtual HRESULT CreateVertexShader(const uint32_t* function, IDirect3DVertexShader9** outShader) = 0;
    virtual HRESULT CreatePixelShader(const uint32_t* function, IDirect3DPixelShader9** outShader) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    // Start and count are in registers of four floats: count 2 reads 8 floats. The integer calls
    // also use four values per register, but the boolean calls use one int32_t each.
    virtual HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual HRESULT SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual HRESULT SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual HRESULT SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual HRESULT SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual uint32_t GetAvailableTextureMem() = 0;
    // Frames.
    virtual HRESULT Present(const D3DRECT9* source, const D3DRECT9* dest, HWND__* window, const void* dirty) = 0;
    virtual HRESULT TestCooperativeLevel() = 0;
    // With count 0 and null rects the whole viewport is cleared. Including D3DCLEAR_STENCIL fails
    // when the depth format has no stencil bits.
    virtual HRESULT Clear(uint32_t count, const D3DRECT9* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) = 0;
    // Surfaces and copies.
    virtual HRESULT CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t multiSample,
                                       uint32_t quality, int32_t lockable, IDirect3DSurface9** outSurface,
                                       void* sharedHandle) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t pool,
                                                IDirect3DSurface9** outSurface, void* sharedHandle) = 0;
    // The destination must be a D3DPOOL_SYSTEMMEM surface of the same size and format. A
    // multisampled source is refused, so resolve it with StretchRect first.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) = 0;
    virtual HRESULT StretchRect(IDirect3DSurface9* source, const D3DRECT9* sourceRect, IDirect3DSurface9* dest,
                                const D3DRECT9* destRect, uint32_t filter) = 0;
    // Draws from system memory.
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    // Textures.
    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                  uint32_t pool, IDirect3DTexture9** outTexture, void* sharedHandle) = 0;
    // Zero levels asks for the full chain down to 1x1: an edge of 256 gives 9 levels.
    virtual HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, uint32_t pool,
                                      IDirect3DCubeTexture9** outTexture, void* sharedHandle) = 0;
    virtual HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                        uint32_t usage, D3DFORMAT format, uint32_t pool,
                                        IDirect3DVolumeTexture9** outTexture, void* sharedHandle) = 0;
    // Buffer draws.
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, uint32_t pool,
                                      IDirect3DIndexBuffer9** outBuffer, void* sharedHandle) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                    uint32_t stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
    virtual HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // baseVertex is added to each index after it is read: base 100 with index 3 fetches vertex
    // 103. minIndex and vertexCount describe the range of indices used, before that addition.
    virtual HRESULT DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;
    // The fixed-function pipeline of immediate draws.
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT SetLight(uint32_t index, const D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(uint32_t index, int32_t enable) = 0;
    // Reads vertices from the caller's memory during the call and leaves stream 0 unbound; the
    // indexed form also clears the index buffer. Code that remembers its bindings must set them
    // again before a buffer draw.
    virtual HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, uint32_t stride) = 0;
};

class IDirect3D9 : public IUnknown9
{
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* outIdentifier) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) = 0;
    // Mode runs from 0 to GetAdapterModeCount - 1 for the same adapter and format.
    virtual HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* outMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* outMode) = 0;
    virtual HRESULT CheckDeviceType(uint32_t adapter, uint32_t deviceType, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, int32_t windowed) = 0;
    virtual HRESULT CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, D3DFORMAT adapterFormat, uint32_t usage,
                                      uint32_t resourceType, D3DFORMAT checkFormat) = 0;
    // The valid MultiSampleQuality values are 0 to outQualityLevels - 1. Colour and depth surfaces
    // used together need the same type and quality, so check both formats.
    virtual HRESULT CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, D3DFORMAT surfaceFormat,
                                               int32_t windowed, uint32_t multiSampleType,
                                               uint32_t* outQualityLevels) = 0;
    virtual HRESULT CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCAPS9* outCaps) = 0;
    virtual HRESULT CreateDevice(uint32_t adapter, uint32_t deviceType, HWND__* focusWindow, uint32_t behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** outDevice) = 0;
};

// The library's entry point.
typedef IDirect3D9* (*Direct3DCreate9Function)(uint32_t sdkVersion);

// Loading by name: a module is a table of named entry points. Tests install
// one (their model of the library); the product installs none.
struct D3DModule;
struct D3DModuleExport
{
    const char* name;
    // Untyped, so nothing checks the signature: the function stored under a name must match the
    // type the loader casts it to.
    void* function;
};
// Installs (or, with null exports, removes) the module under a library name.
void InstallD3DModule(const char* libraryName, const D3DModuleExport* exports, size_t exportCount);
// The module's handle, or null when no module of that name is installed.
D3DModule* LoadD3DLibrary(const char* libraryName);
// The result must be cast to the exact function type, such as Direct3DCreate9Function, before it
// is called.
void* GetD3DProcAddress(D3DModule* module, const char* name);
void FreeD3DLibrary(D3DModule* module);

// The wait of the frame-latency throttle: sleeps the milliseconds. Tests put
// their own clock in (null restores the system's).
void D3DSleep(uint32_t milliseconds);
// A plain function pointer, so a replacement clock cannot carry captured state and has to keep it
// in globals or statics.
void SetD3DSleepFunction(void (*sleep)(uint32_t milliseconds));

// The device interface's virtual slots: the recording client sends one command
// per slot and the render thread dispatches by the same order, so a virtual
// added in between shifts every later slot. The table is typed from the slot
// list of the interface's description, not taken from the header.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// The vtable index of a virtual member function under the Itanium C++ ABI: the
// pointer word of a member-function pointer to a virtual function holds one
// plus the function's byte offset in the vtable.
template <class Method>
long VtableIndexOf(Method method)
{
    // The two-word size is that ABI's form of the type: a function word and a this-adjustment
    // word. A compiler with another layout stops here at build time, where the copy below would
    // otherwise read past the argument or decode the wrong bytes.
    static_assert(sizeof(Method) == 2 * sizeof(uintptr_t));
    // Word 0 tells virtual from plain and carries the offset. Word 1 is the adjustment to this,
    // which has no bearing on the slot and is not looked at.
    uintptr_t words[2];
    // The language has no cast from a member-function pointer to an integer, so the bytes are
    // copied out. memcpy also keeps clear of the aliasing rules that a pointer cast would break.
    std::memcpy(words, &method, sizeof words);
    // Vtable offsets are multiples of the pointer size, so the added one leaves the low bit set
    // for a virtual function. A plain function's aligned address has it clear, and a method that
    // lost its virtual keyword is therefore reported as -1 instead of as some huge index.
    if ((words[0] & 1) == 0)
        return -1; // not virtual
    // Taking the one off gives the byte offset, and dividing by the entry size gives the index.
    // With 8-byte pointers a word of 17 is offset 16, index 2, which DesignSlotOf turns into slot
    // 1, where InvalidateState belongs.
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

// The design's slot 0 is the one destructor; this ABI gives a polymorphic
// class two destructor entries (complete and deleting) at indices 0 and 1,
// so the design's slot N (N >= 1) is index N + 1.
long DesignSlotOf(long vtableIndex)
{
    // The -1 for a non-virtual method passes through unchanged, so a failing row prints -1 and not
    // -2. Otherwise one is taken off for the second destructor entry: index 6 is slot 5, and index
    // 186 is slot 185.
    return vtableIndex < 0 ? -1 : vtableIndex - 1;
}

// One row of the table: where a method should be, where the compiler put it, and what to call it
// when the two disagree.
struct SlotCase
{
    // Expected slot in the design's numbering, which counts the destructor once. It is typed by
    // hand and must not be computed from the header, or the test would compare the header with
    // itself.
    int slot;
    // Raw index from VtableIndexOf, still counting both destructor entries, or -1 for a
    // non-virtual method. It is converted with DesignSlotOf at the moment of comparison.
    long index;
    // The method's name as spelled in the row, without its class. It is a string literal made by
    // the preprocessor, so it needs no owner.
    const char* name;
};
// Taking &cls::method with no target type works for a name with a single overload; adding a second
// one makes the template argument impossible to deduce and the row stops compiling. A renamed or
// removed method breaks the build in the same way, so those changes show up before the test runs.
// The class is a parameter because the last rows belong to a derived class.
#define KAVIO_SLOT(n, cls, method) {n, VtableIndexOf(&cls::method), #method}
} // namespace

// No device is created: the indices come from the member-function pointers alone, so the test
// needs neither a graphics context nor the fixture. Two swapped virtuals fail their two rows,
// while an inserted one fails the rows of all that follow it. A virtual appended after slot 185
// moves no existing row, so it has to be given a row of its own here and the row count raised with
// it.
TEST(GfxDeviceSlots, EveryOperationSitsInItsSlot)
{
    // DesignSlotOf relies on a destructor pair standing in the vtable. This line proves that a
    // virtual destructor exists, and the first row proves that the pair comes first:
    // InvalidateState reaches slot 1 only at index 2, so exactly two entries must precede it.
    static_assert(std::has_virtual_destructor_v<GfxDevice>);
    // The rows are filled at run time, since VtableIndexOf goes through memcpy, and the array
    // takes its length from the list. Each row carries its own number, so the position of a row in
    // the list has no effect on the result; numeric order just keeps it comparable with the
    // design. The rows from 181 on also depend on the derived class adding its virtuals after
    // those of GfxDevice: a virtual appended to GfxDevice after GetStereoMode pushes all five of
    // them up by one.
    const SlotCase cases[] = {
        KAVIO_SLOT(1, GfxDevice, InvalidateState),
        KAVIO_SLOT(2, GfxDevice, SetMaxQueuedFrames),
        KAVIO_SLOT(3, GfxDevice, Clear),
        KAVIO_SLOT(4, GfxDevice, SetProjectionFlipped),
        KAVIO_SLOT(5, GfxDevice, CreateBlendState),
        KAVIO_SLOT(6, GfxDevice, CreateDepthState),
        KAVIO_SLOT(7, GfxDevice, CreateStencilState),
        KAVIO_SLOT(8, GfxDevice, CreateRasterState),
        KAVIO_SLOT(9, GfxDevice, RecordSetBlendState),
        KAVIO_SLOT(10, GfxDevice, SetBlendState),
        KAVIO_SLOT(11, GfxDevice, SetRasterState),
        KAVIO_SLOT(12, GfxDevice, SetDepthState),
        KAVIO_SLOT(13, GfxDevice, SetStencilState),
        KAVIO_SLOT(14, GfxDevice, SetSRGBWrite),
        KAVIO_SLOT(15, GfxDevice, GetSRGBWrite),
        KAVIO_SLOT(16, GfxDevice, SetRevertBackfacing),
        KAVIO_SLOT(17, GfxDevice, SetWireframe),
        KAVIO_SLOT(18, GfxDevice, GetWireframe),
        KAVIO_SLOT(19, GfxDevice, SetWorldMatrixAndTransformType),
        KAVIO_SLOT(20, GfxDevice, SetWorldMatrix),
        KAVIO_SLOT(21, GfxDevice, SetViewMatrix),
        KAVIO_SLOT(22, GfxDevice, SetProjectionMatrix),
        KAVIO_SLOT(23, GfxDevice, GetModelViewMatrix),
        KAVIO_SLOT(24, GfxDevice, GetWorldMatrix),
        KAVIO_SLOT(25, GfxDevice, GetViewMatrix),
        KAVIO_SLOT(26, GfxDevice, GetProjectionMatrix),
        KAVIO_SLOT(27, GfxDevice, GetApiProjectionMatrix),
        KAVIO_SLOT(28, GfxDevice, SetScaleVector),
        KAVIO_SLOT(29, GfxDevice, SetNormalizationAndFlip),
        KAVIO_SLOT(30, GfxDevice, SetFFLighting),
        KAVIO_SLOT(31, GfxDevice, RecordSetMaterial),
        KAVIO_SLOT(32, GfxDevice, SetMaterial),
        KAVIO_SLOT(33, GfxDevice, RecordSetColor),
        KAVIO_SLOT(34, GfxDevice, SetColor),
        KAVIO_SLOT(35, GfxDevice, SetViewport),
        KAVIO_SLOT(36, GfxDevice, GetViewport),
        KAVIO_SLOT(37, GfxDevice, SetScissorRect),
        KAVIO_SLOT(38, GfxDevice, DisableScissor),
        KAVIO_SLOT(39, GfxDevice, IsScissorEnabled),
        KAVIO_SLOT(40, GfxDevice, GetScissorRect),
        KAVIO_SLOT(41, GfxDevice, CreateTextureCombiners),
        KAVIO_SLOT(42, GfxDevice, DeleteTextureCombiners),
        KAVIO_SLOT(43, GfxDevice, SetTextureCombiners),
        KAVIO_SLOT(44, GfxDevice, SetTexture),
        KAVIO_SLOT(45, GfxDevice, SetTextureParams),
        KAVIO_SLOT(46, GfxDevice, SetTextureTransform),
        KAVIO_SLOT(47, GfxDevice, SetTextureName),
        KAVIO_SLOT(48, GfxDevice, SetMaterialProperties),
        KAVIO_SLOT(49, GfxDevice, CreateGpuProgram),
        KAVIO_SLOT(50, GfxDevice, SetShadersMainThread),
        KAVIO_SLOT(51, GfxDevice, HasShaderBound),
        KAVIO_SLOT(52, GfxDevice, ForgetGpuProgram),
        KAVIO_SLOT(53, GfxDevice, DeleteGpuProgram),
        KAVIO_SLOT(54, GfxDevice, RegisterConstantBuffer),
        KAVIO_SLOT(55, GfxDevice, DisableLights),
        KAVIO_SLOT(56, GfxDevice, SetLight),
        KAVIO_SLOT(57, GfxDevice, SetAmbient),
        KAVIO_SLOT(58, GfxDevice, RecordEnableFog),
        KAVIO_SLOT(59, GfxDevice, EnableFog),
        KAVIO_SLOT(60, GfxDevice, DisableFog),
        KAVIO_SLOT(61, GfxDevice, CreateVBO),
        KAVIO_SLOT(62, GfxDevice, DeleteVBO),
        KAVIO_SLOT(63, GfxDevice, GetDynamicVBO),
        KAVIO_SLOT(64, GfxDevice, StartSkinJobs),
        KAVIO_SLOT(65, GfxDevice, QueueSkinJob),
        KAVIO_SLOT(66, GfxDevice, FinishSkinJobs),
        KAVIO_SLOT(67, GfxDevice, BeginIndexBatch),
        KAVIO_SLOT(68, GfxDevice, AddIndexBatchMesh),
        KAVIO_SLOT(69, GfxDevice, DrawIndexBatch),
        KAVIO_SLOT(70, GfxDevice, BeginVertexBatch),
        KAVIO_SLOT(71, GfxDevice, AddVertexBatchMesh),
        KAVIO_SLOT(72, GfxDevice, DrawVertexBatch),
        KAVIO_SLOT(73, GfxDevice, AddVertexBatchData),
        KAVIO_SLOT(74, GfxDevice, AddBatchStats),
        KAVIO_SLOT(75, GfxDevice, CreateGpuSkinner),
        KAVIO_SLOT(76, GfxDevice, DeleteGpuSkinner),
        KAVIO_SLOT(77, GfxDevice, RunGpuSkinner),
        KAVIO_SLOT(78, GfxDevice, SetGpuSkinnerSource),
        KAVIO_SLOT(79, GfxDevice, SetGpuSkinnerBones),
        KAVIO_SLOT(80, GfxDevice, CreateColorSurface),
        KAVIO_SLOT(81, GfxDevice, CreateDepthSurface),
        KAVIO_SLOT(82, GfxDevice, DestroySurface),
        KAVIO_SLOT(83, GfxDevice, SetRenderTarget),
        KAVIO_SLOT(84, GfxDevice, SetRenderTargets),
        KAVIO_SLOT(85, GfxDevice, ResolveMSAASurface),
        KAVIO_SLOT(86, GfxDevice, DiscardContents),
        KAVIO_SLOT(87, GfxDevice, ResetBoundSurfacesUsage),
        KAVIO_SLOT(88, GfxDevice, ResetSurfaceUsage),
        KAVIO_SLOT(89, GfxDevice, ResolveDepthToTexture),
        KAVIO_SLOT(90, GfxDevice, GetBoundColorSurface),
        KAVIO_SLOT(91, GfxDevice, GetBoundDepthSurface),
        KAVIO_SLOT(92, GfxDevice, GetScreenColorSurface),
        KAVIO_SLOT(93, GfxDevice, GetScreenDepthSurface),
        KAVIO_SLOT(94, GfxDevice, SetScreenColorSurface),
        KAVIO_SLOT(95, GfxDevice, SetScreenDepthSurface),
        KAVIO_SLOT(96, GfxDevice, IsRenderTextureSizeSupported),
        KAVIO_SLOT(97, GfxDevice, SetSurfaceFlags),
        KAVIO_SLOT(98, GfxDevice, NewTextureID),
        KAVIO_SLOT(99, GfxDevice, ReleaseTextureID),
        KAVIO_SLOT(100, GfxDevice, RegisterNativeTexture),
        KAVIO_SLOT(101, GfxDevice, UpdateNativeTexture),
        KAVIO_SLOT(102, GfxDevice, UploadTexture2D),
        KAVIO_SLOT(103, GfxDevice, UploadTextureSubData2D),
        KAVIO_SLOT(104, GfxDevice, UploadTextureCube),
        KAVIO_SLOT(105, GfxDevice, UploadTexture3D),
        KAVIO_SLOT(106, GfxDevice, DeleteTexture),
        KAVIO_SLOT(107, GfxDevice, CreateSparseTexture),
        KAVIO_SLOT(108, GfxDevice, UploadSparseTextureTile),
        KAVIO_SLOT(109, GfxDevice, ShouldPresentAtFrameEnd),
        KAVIO_SLOT(110, GfxDevice, BeginFrame),
        KAVIO_SLOT(111, GfxDevice, EndFrame),
        KAVIO_SLOT(112, GfxDevice, Present),
        KAVIO_SLOT(113, GfxDevice, IsValidState),
        KAVIO_SLOT(114, GfxDevice, HandleInvalidState),
        KAVIO_SLOT(115, GfxDevice, ReleaseVolatileResources),
        KAVIO_SLOT(116, GfxDevice, CanBeginFrame),
        KAVIO_SLOT(117, GfxDevice, WaitForGpu),
        KAVIO_SLOT(118, GfxDevice, InsertCPUFence),
        KAVIO_SLOT(119, GfxDevice, GetNextCPUFence),
        KAVIO_SLOT(120, GfxDevice, WaitOnCPUFence),
        KAVIO_SLOT(121, GfxDevice, AcquireContextOwnership),
        KAVIO_SLOT(122, GfxDevice, ReleaseContextOwnership),
        KAVIO_SLOT(123, GfxDevice, DrawImmediateShape),
        KAVIO_SLOT(124, GfxDevice, ImmediateVertex),
        KAVIO_SLOT(125, GfxDevice, ImmediateNormal),
        KAVIO_SLOT(126, GfxDevice, ImmediateColor),
        KAVIO_SLOT(127, GfxDevice, ImmediateTexCoordAll),
        KAVIO_SLOT(128, GfxDevice, ImmediateTexCoord),
        KAVIO_SLOT(129, GfxDevice, ImmediateBegin),
        KAVIO_SLOT(130, GfxDevice, ImmediateEnd),
        KAVIO_SLOT(131, GfxDevice, BeginRecording),
        KAVIO_SLOT(132, GfxDevice, EndRecording),
        KAVIO_SLOT(133, GfxDevice, CaptureScreenshot),
        KAVIO_SLOT(134, GfxDevice, ReadbackImage),
        KAVIO_SLOT(135, GfxDevice, GrabIntoRenderTexture),
        KAVIO_SLOT(136, GfxDevice, PrepareForDraw),
        KAVIO_SLOT(137, GfxDevice, UnusedHook),
        KAVIO_SLOT(138, GfxDevice, IsTexCoordSet0Routed),
        KAVIO_SLOT(139, GfxDevice, IsUnitOnTexCoordSet0),
        KAVIO_SLOT(140, GfxDevice, IsTexCoordSet1Routed),
        KAVIO_SLOT(141, GfxDevice, IsUnitOnTexCoordSet1),
        KAVIO_SLOT(142, GfxDevice, SetActiveContext),
        KAVIO_SLOT(143, GfxDevice, ClearFrameStats),
        KAVIO_SLOT(144, GfxDevice, StartFrameStats),
        KAVIO_SLOT(145, GfxDevice, StopFrameStats),
        KAVIO_SLOT(146, GfxDevice, SaveFrameStats),
        KAVIO_SLOT(147, GfxDevice, RestoreFrameStats),
        KAVIO_SLOT(148, GfxDevice, SyncFrameStats),
        KAVIO_SLOT(149, GfxDevice, GetRenderTargetWidth),
        KAVIO_SLOT(150, GfxDevice, GetRenderTargetHeight),
        KAVIO_SLOT(151, GfxDevice, SetRenderTargetSize),
        KAVIO_SLOT(152, GfxDevice, SetWindowSize),
        KAVIO_SLOT(153, GfxDevice, RebindAfterContextSwitch),
        KAVIO_SLOT(154, GfxDevice, GetDefaultRenderTextureFormat),
        KAVIO_SLOT(155, GfxDevice, GetDefaultHDRRenderTextureFormat),
        KAVIO_SLOT(156, GfxDevice, GetNativeDevicePointer),
        KAVIO_SLOT(157, GfxDevice, GetNativeTexturePointer),
        KAVIO_SLOT(158, GfxDevice, GetNativeTextureID),
        KAVIO_SLOT(159, GfxDevice, IssuePluginEvent),
        KAVIO_SLOT(160, GfxDevice, NewComputeBufferID),
        KAVIO_SLOT(161, GfxDevice, ReleaseComputeBufferID),
        KAVIO_SLOT(162, GfxDevice, SetComputeBufferData),
        KAVIO_SLOT(163, GfxDevice, GetComputeBufferData),
        KAVIO_SLOT(164, GfxDevice, CopyComputeBufferCount),
        KAVIO_SLOT(165, GfxDevice, SetRandomWriteTargetTexture),
        KAVIO_SLOT(166, GfxDevice, SetRandomWriteTargetBuffer),
        KAVIO_SLOT(167, GfxDevice, ClearRandomWriteTargets),
        KAVIO_SLOT(168, GfxDevice, CreateComputeShader),
        KAVIO_SLOT(169, GfxDevice, DestroyComputeShader),
        KAVIO_SLOT(170, GfxDevice, CreateComputeConstantBuffers),
        KAVIO_SLOT(171, GfxDevice, DestroyComputeConstantBuffers),
        KAVIO_SLOT(172, GfxDevice, CreateComputeBuffer),
        KAVIO_SLOT(173, GfxDevice, DestroyComputeBuffer),
        KAVIO_SLOT(174, GfxDevice, FillComputeConstantBuffers),
        KAVIO_SLOT(175, GfxDevice, BindComputeResources),
        KAVIO_SLOT(176, GfxDevice, DispatchComputeShader),
        KAVIO_SLOT(177, GfxDevice, DrawProcedural),
        KAVIO_SLOT(178, GfxDevice, DrawProceduralIndirect),
        KAVIO_SLOT(179, GfxDevice, SetStereoEyeSurfaces),
        KAVIO_SLOT(180, GfxDevice, GetStereoMode),
        // The threadable devices' own slots, right after the base's last.
        KAVIO_SLOT(181, GfxThreadableDevice, ActivateContextOnThisThread),
        KAVIO_SLOT(182, GfxThreadableDevice, IsCombinerSupported),
        KAVIO_SLOT(183, GfxThreadableDevice, SetTextureCombinersOnRenderThread),
        KAVIO_SLOT(184, GfxThreadableDevice, SetShadersOnRenderThread),
        KAVIO_SLOT(185, GfxThreadableDevice, PrepareGpuProgramFogVariant),
    };
    // A row lost while editing would simply go unchecked, so the number of rows is pinned: 180 for
    // GfxDevice and 5 for GfxThreadableDevice. The length is part of the array's type, which lets
    // this be checked at build time although the contents are not known until run time.
    static_assert(std::size(cases) == 185);
    // EXPECT keeps going after a mismatch, so one run lists all the displaced methods, and the
    // first name in a run of failures points at the place of the change. With a virtual inserted
    // between Clear and SetProjectionFlipped, the latter moves from index 5 to 6 and is reported
    // as slot 5 against the expected 4.
    for (const SlotCase& c : cases)
        EXPECT_EQ(DesignSlotOf(c.index), c.slot) << c.name;
}

#undef KAVIO_SLOT

/*
 * Loads the player's stored settings, repairs out-of-range values and hands the default cursor to
 * the cursor interface. Transfer moves the fields in stored order, CheckConsistency then limits
 * the rendering choices, and AwakeAfterLoad applies the cursor if a graphics device already
 * exists. When the device comes later, PostInitializeClass_PlayerSettings does that step instead,
 * so the cursor is set in either order of startup. The field renames have to be registered before
 * older data is read, because Transfer asks for the current names.
 */
#include "Runtime/Player/Settings/PlayerSettings.h"

#include <cmath>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Player/Settings/SettingsClasses.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/Interfaces/CursorInterface.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"

namespace
{
// 1 and 2 are values of older data: every transfer turns them into what they
// became (the stored bytes are written as they were).
void ConvertTargetResolution(int& value)
{
    // The results 6 and 0 are not themselves converted, so running this again on a converted value
    // changes nothing. Values other than 1 and 2 pass through.
    if (value == 1)
        value = 6;
    else if (value == 2)
        value = 0;
}

// Shared by the load path and the post-initialise callback. The reference is resolved here and
// passed on without a null test, together with the hotspot, so the cursor interface receives
// whatever it resolves to.
void ApplyDefaultCursor(const PlayerSettings& settings)
{
    Object* texture = settings.defaultCursor;
    GetCursorInterface().SetDefaultCursor(texture, settings.cursorHotspot.x, settings.cursorHotspot.y);
}
} // namespace

// The starting values come from the member initialisers in the class, so a new setting needs its
// default there.
PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode creationMode) : GlobalGameManager(label, creationMode) {}

void PlayerSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    const int bits = int(mode);
    // Loads from disk or on the loading thread apply the cursor; other awake modes leave the
    // current one alone. Without a device the step is skipped here and left to
    // PostInitializeClass_PlayerSettings.
    if ((bits == int(AwakeFromLoadMode::kDidLoadFromDisk) || bits == int(AwakeFromLoadMode::kDidLoadThreaded)) &&
        IsGraphicsDeviceCreated())
        ApplyDefaultCursor(*this);
}

void PlayerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // Out-of-range numbers move to the nearest bound: a rendering path of 5 becomes 2 and -1
    // becomes 0. The colour space is held to 0 or 1 in the same way.
    m_RenderingPath = m_RenderingPath < 0 ? 0 : (m_RenderingPath > 2 ? 2 : m_RenderingPath);
    m_ActiveColorSpace = m_ActiveColorSpace < 0 ? 0 : (m_ActiveColorSpace > 1 ? 1 : m_ActiveColorSpace);
}

bool PlayerSettings::IsAspectRatioAllowed(int width, int height) const
{
    // Index 0 is a placeholder so that each reference ratio shares its index with the matching
    // switch in AspectRatios::ratios.
    static const float kReference[5] = {0.0f, 4.0f / 3.0f, 5.0f / 4.0f, 16.0f / 10.0f, 16.0f / 9.0f};
    bool matched = false;
    for (int k = 1; k <= 4; ++k)
    {
        // A zero size would make the division below meaningless. It matches no ratio and so ends
        // at the "Others" switch.
        if (width == 0 || height == 0)
            continue;
        const float ratio = float(width) / float(height);
        // The tolerance lets near sizes count: 1366x768 is about 1.779 and matches 16:9. The 4:3
        // and 5:4 windows overlap, so 1290x1000 (1.29) matches both, and the loop must go on after
        // a disabled match because the next ratio may still allow the size.
        if (std::fabs(ratio - kReference[k]) < 0.05f)
        {
            if (m_SupportedAspectRatios.ratios[k])
                return true;
            matched = true;
        }
    }
    // A size that matched only disabled ratios must not slip through as "Others". A portrait
    // 768x1024 (0.75) matches nothing, so ratios[0] decides.
    return matched ? false : m_SupportedAspectRatios.ratios[0];
}

// The sequence of calls is the stored layout, not the member order in the class. Moving, adding or
// dropping a call shifts what a sequential reader takes for the fields after it.
template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // A single bool precedes an int here, so the padding after it has to be consumed. The later
    // Align calls likewise close runs of bools or small groups of fields.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetGlesGraphics, "targetGlesGraphics");
    transfer.Transfer(targetResolution, "targetResolution");
    ConvertTargetResolution(targetResolution);
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    // The member is a PPtr<Object>, so the stored type name is given explicitly to agree with data
    // that describes the field as a Texture2D reference.
    transfer.TransferWithTypeString(defaultCursor, "defaultCursor", "PPtr<Texture2D>");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_UseDX11, "m_UseDX11");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(use24BitDepthBuffer, "use24BitDepthBuffer");
    transfer.Align();
    // Stored order: forceSingleInstance and resizableWindow come before
    // useMacAppStoreValidation.
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored names of this field and the next contain spaces and differ from the member names;
    // a reader that matches by name depends on these exact strings.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(enableHWStatistics, "enableHWStatistics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(stripPhysics, "stripPhysics");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    // Stored with the other bools before the Align, although the class declares it after the two
    // integers that follow here.
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Align();
}

// Transfer is a template whose body is in this source file, so its instantiations have to be made
// here too.
KAVIO_INSTANTIATE_TRANSFER(PlayerSettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(PlayerSettings)

PlayerSettings* GetPlayerSettings()
{
    return GetSettingsManager<PlayerSettings>(kPlayerSettingsSlot);
}

void RegisterClass_PlayerSettings()
{
    // The parent class must be registered first, since the next call names it as the base.
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(PlayerSettings::kClassID, ClassID::GlobalGameManager, "PlayerSettings", sizeof(PlayerSettings),
                          ProduceObjectOfClass<PlayerSettings>, false);
}

void InitializeClass_PlayerSettings()
{
    // The older name comes first and the current one second. The current name must stay equal to
    // the string used in Transfer, or the older value no longer finds its field.
    SafeBinaryRead::RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    SafeBinaryRead::RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void PostInitializeClass_PlayerSettings()
{
    // Before the global managers are loaded there is no object and nothing happens; a later load
    // then reaches the cursor through AwakeAfterLoad.
    if (PlayerSettings* settings = GetPlayerSettings())
        ApplyDefaultCursor(*settings);
}

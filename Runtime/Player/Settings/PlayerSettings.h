#pragma once

// PlayerSettings (class 129, manager slot 0): what the shipped game tells the
// player about itself: company and product names (the preference key, the
// window title), the default window, the configuration dialog, running
// without focus, the single-instance rule, rendering and colour-space
// choices, the default cursor, and many fields only other platforms' players
// use. Those are read, kept and written back unchanged so that the stored
// record's layout is consumed exactly.
//
// Read once from "mainData" and never written by the player; at run time only
// runInBackground changes (scripts). Main thread.

#include <string>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Objects/PPtr.h"

// Which aspect ratios the configuration dialog offers: index 0 "Others",
// 1-4 the ratios 4:3, 5:4, 16:10 and 16:9.
struct AspectRatios
{
    bool ratios[5] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratios[1], "4:3");
        transfer.Transfer(ratios[2], "5:4");
        transfer.Transfer(ratios[3], "16:10");
        transfer.Transfer(ratios[4], "16:9");
        transfer.Transfer(ratios[0], "Others");
        transfer.Align();
    }
};

class PlayerSettings : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::PlayerSettings;
    static const char* GetClassStringStatic() { return "PlayerSettings"; }
    static const char* GetTypeString() { return "PlayerSettings"; }
    enum { kTransferVersion = 3 };

    PlayerSettings(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // True when a display mode of this size may be offered: the first
    // enabled reference ratio it matches (within 0.05) allows it; matching
    // only disabled ones refuses it; matching none follows "Others".
    bool IsAspectRatioAllowed(int width, int height) const;
    int GetDesiredColorSpace() const { return m_ActiveColorSpace; }
    // The desired colour space when the device renders linear (sRGB), else 0.
    int GetActiveColorSpace(bool deviceHasLinearRendering) const { return deviceHasLinearRendering ? m_ActiveColorSpace : 0; }
    int GetRenderingPath() const { return m_RenderingPath; }
    bool GetRunInBackground() const { return runInBackground; }
    void SetRunInBackground(bool value) { runInBackground = value; }

    // Fields in memory order (see the stored order in Transfer).
    std::string companyName;
    std::string productName;
    std::string absoluteURL; // runtime only
    std::string srcValue;    // runtime only
    std::string iPhoneBundleIdentifier = "com.Company.ProductName";
    PPtr<Object> defaultCursor; // a Texture2D
    Vector2f cursorHotspot = Vector2f(0.0f, 0.0f);
    bool AndroidProfiler = false;
    int defaultScreenOrientation = 4;
    int targetDevice = 2;
    int targetGlesGraphics = 1;
    int targetResolution = 0;
    int accelerometerFrequency = 60;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 960;
    int defaultScreenHeightWeb = 600;
    int displayResolutionDialog = 1;
    AspectRatios m_SupportedAspectRatios;
    int m_RenderingPath = 1;
    int m_MobileRenderingPath = 1;
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = true;
    bool m_Stereoscopic3D = false;
    int androidShowActivityIndicatorOnLoading = -1;
    int iosShowActivityIndicatorOnLoading = -1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool enableHWStatistics = true;
    bool usePlayerLog = true;
    bool stripPhysics = false;
    bool useMacAppStoreValidation = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    int macFullscreenMode = 2;
    unsigned xboxSpeechDB = 0;
    bool xboxEnableFitness = false;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int videoMemoryForVertexBuffers = 0;
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;
};

// The object in manager slot 0, or null before the global managers load
// (every reader that can run before that tests for null).
PlayerSettings* GetPlayerSettings();

// Registration (class 129 under GlobalGameManager) and the class's
// initialise callback: the two stored field names of older data
// ("defaultWebScreenWidth", "defaultWebScreenHeight") read as the web sizes.
void RegisterClass_PlayerSettings();
void InitializeClass_PlayerSettings();
// Once the graphics device exists: the default cursor of a loaded object.
void PostInitializeClass_PlayerSettings();

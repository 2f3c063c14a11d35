#pragma once

// The retained screen-space GUI elements. A GUIElement (class 133, base
// Behaviour, abstract) is placed in viewport coordinates by its game
// object's transform: x and y from 0 to 1 across the camera, the local z
// as the stacking order. GUIText (GUIText.h) and GUITexture (GUITexture.h)
// are the two kinds. A GUILayer (class 92, base Behaviour) on a camera's
// game object makes that camera draw every active element after its scene
// and answers which element lies under a screen position.
//
// The element registry (one per process, made by GUILayer's class set-up)
// holds the instance ids of the enabled elements. Elements enter and leave
// it only through a list of pending changes applied before every draw, so
// an element enabled or disabled during a frame takes effect at the next
// draw (a disabled element is still hit until then). Main thread only.

#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

class Camera;

class GUIElement : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::GUIElement;
    static const char* GetClassStringStatic() { return "GUIElement"; }
    static const char* GetTypeString() { return "GUIElement"; }

    GUIElement(MemoryLabel label, ObjectCreationMode creationMode);
    ~GUIElement() override;

    int GetClassID() const override { return kClassID; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Joining and leaving the registry go through its pending changes.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element into the camera's pixel rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in pixels for that camera rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // The screen rectangle contains the point (half-open on the far edges).
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};

class GUILayer : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::GUILayer;
    static const char* GetClassStringStatic() { return "GUILayer"; }
    static const char* GetTypeString() { return "GUILayer"; }

    GUILayer(MemoryLabel label, ObjectCreationMode creationMode);
    ~GUILayer() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // After the camera drew its scene: the pending changes applied, then
    // every element whose layer is in the camera's culling mask, by local z
    // ascending (the highest z drawn last).
    void RenderGUIElements();
    // The pending changes applied, the elements that draw, in drawing order.
    std::vector<GUIElement*> GetElementsInDrawOrder();
    // The element under the screen position (window pixels, bottom-left
    // origin): among the registered elements on a layer of the culling mask
    // other than layer 2 whose rectangle holds the point, the one of the
    // largest local z (the first found on equal z); null outside the
    // camera's viewport. Pending changes are not applied.
    GUIElement* HitTest(const Vector2f& screenPosition);

private:
    Camera* GetCamera() const;
};

// The registry's registered ids, ordered (tests), and its pending changes
// applied at once (tests; a draw does this itself).
std::vector<int> GetRegisteredGUIElements();
void ApplyPendingGUIElementChanges();

// The GUILayer of the camera's game object when it is enabled: its elements
// drawn (the GUI layer step of a camera's render).
void RenderCameraGUILayer(Camera& camera);

void RegisterGUIElementClasses();

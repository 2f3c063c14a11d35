#pragma once

// TextMesh (class 102, base Component): text in the 3D scene. It owns a mesh
// (hidden, not saved), fills it from the text-mesh cache (TextMeshGenerator.h)
// scaled to world units and anchored at the game object's origin, and hands
// it to the MeshRenderer (class 23) of its game object through the renderers'
// owner interface, which draws it with the font's material. Every property
// change rebuilds the mesh at once; setting a value equal to the current one
// does nothing.
//
// Stored form (type version 3): Component's, then m_Text, align, m_OffsetZ,
// m_CharacterSize, m_LineSpacing, m_Anchor, m_Alignment (SInt16), m_TabSize,
// m_FontSize, m_FontStyle, m_RichText, align, m_Font, m_Color.
//
// Main thread only.

#include <string>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializationTypes.h"

class Font;
class Mesh;

class TextMesh : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::TextMesh;
    static const char* GetClassStringStatic() { return "TextMesh"; }
    static const char* GetTypeString() { return "TextMesh"; }

    TextMesh(MemoryLabel label, ObjectCreationMode creationMode);
    ~TextMesh() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Destroys the own mesh.
    void OnWillBeDestroyed() override;
    // Component's, then (the game object active) attach and build.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // m_Font when it resolves, else the built-in "Arial.ttf".
    Font* GetFont() const;
    // The own mesh, made on first need.
    Mesh* GetMesh();
    void UpdateMesh();
    // The MeshRenderer (exactly class 23) of an active game object shows the
    // own mesh.
    void ApplyToMeshRenderer();

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font);
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText);
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color);

    // How many times the mesh was built (tests of "no rebuild").
    int GetUpdateCount() const { return m_UpdateCount; }

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0;
    SInt16 m_Alignment = 0;
    SInt16 m_Anchor = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_RichText = true;

    int m_MeshInstanceID = 0;
    int m_UpdateCount = 0;
};

// TextMesh::UpdateMesh on every TextMesh (after a font texture rebuild, and
// when a font finishes loading other than from a file).
void UpdateAllTextMeshes();

// Registers TextMesh with the class table (and its add-component handler).
void RegisterTextMeshClass();

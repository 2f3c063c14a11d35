/*
 * Registers the font and text mesh classes and installs a text interface whose calls forward to
 * the text-mesh cache and the font frame counter.
 */
#include "Runtime/Text/TextClasses.h"

#include "Runtime/Interfaces/TextInterface.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace
{
class TextOwner : public TextInterface
{
public:
    void EmptyTextMeshCache() override { FlushTextMeshCache(); }
    void FreeUnusedTextMeshes(int frames) override { GarbageCollectTextMeshes(frames); }
    void EndOfFrame() override { AdvanceFontFrameCounter(); }
};
} // namespace

void RegisterTextClasses()
{
    RegisterFontClass();
    RegisterTextMeshClass();
    // Static because its address stays installed after this function returns.
    static TextOwner s_Owner;
    SetTextInterface(&s_Owner);
}

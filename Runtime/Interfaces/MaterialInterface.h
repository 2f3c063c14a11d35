#pragma once

// Owner: shaders and materials. Null: no default material exists and a
// material holds no cached property data. Main thread only.

class Object;

class MaterialInterface
{
public:
    virtual ~MaterialInterface() = default;
    // The default material, or null.
    virtual Object* GetDefaultMaterial() { return nullptr; }
    // A Material (class 21) kept by the shut-down drops its cached property
    // data.
    virtual void ClearPropertyCache(Object* /*material*/) {}
    // A renderer's own copy of `material` (the material itself when it
    // already is `owner`'s copy; a copy of the default material for null),
    // named after it with " (Instance)" appended. Null: no copies are made and
    // the material itself is answered.
    virtual Object* CreateInstanceCopy(Object* material, Object& /*owner*/, bool /*quiet*/) { return material; }
    // Releases the shaders whose parsed form is no longer needed (frame end).
    virtual void ReleasePendingParsedShaders() {}
    // After a device or context loss: every shader drops its parsed form and
    // parses again, making its device programs anew.
    virtual void ReloadAllShaders() {}
    // The global property sheet's texture of that name becomes `texture` (a
    // Texture), with the entry's texture transform reset. Null: there is no
    // global sheet to set.
    virtual void SetGlobalTexture(const char* /*name*/, Object* /*texture*/) {}
};

MaterialInterface& GetMaterialInterface();
void SetMaterialInterface(MaterialInterface* owner);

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
    // Releases the shaders whose parsed form is no longer needed (frame end).
    virtual void ReleasePendingParsedShaders() {}
};

MaterialInterface& GetMaterialInterface();
void SetMaterialInterface(MaterialInterface* owner);

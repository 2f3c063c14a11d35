#pragma once

// The procedural archives and materials the data-folder writer stores
// (classes 184 and 185, with one ProceduralTexture, 186, per output). An
// archive's package is its asset text; a material takes its inputs and
// outputs from its archive's package (the kit's package format,
// PlatformLayers/ProceduralKit/PackageFormat.md), so that what it stores is
// what the package declares.

#include <string>
#include <vector>

class Object;
class ProceduralMaterial;
class SubstanceArchive;

struct ProceduralMaterialAssetDescription
{
    std::string archive;     // a SubstanceArchive asset of the scene, by name
    int loadingBehavior = 1; // m_LoadingBehavior (0-5)
    int format = 1;          // the textures' Format: 0 compressed, 1 RAW, 2 compressed without alpha, 3 RAW without alpha
    bool readable = false;   // m_Flags 0x1000: raw outputs keep a CPU copy
};

void FillWrittenArchive(SubstanceArchive& archive, const std::string& package);

// The material's prototype (its name), inputs (name, identifier, internal
// type and defaults of each package input; every output is altered by every
// input) and textures: one new ProceduralTexture per package output, named
// "<material>_<identifier>", returned in `textures` for the caller to store.
// `names` are the scene's asset names, parallel to `assets`. False with a
// problem when the archive is missing or its package unreadable.
bool FillWrittenProceduralMaterial(ProceduralMaterial& material, const ProceduralMaterialAssetDescription& description,
                                   const std::vector<Object*>& assets, const std::vector<std::string>& names,
                                   std::vector<Object*>& textures, std::string& problem);

// Tile and tile-set blobs from outside: the set loader (which validates every
// tile), the byte-order conversion, and a path query over what loaded.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

// Feeds a blob to the navigation library either as a single tile or as a whole tile set, then
// queries what loaded. Bit 0 of the first byte decides: odd adds the rest as one tile to a small
// empty mesh, even (or no bytes) goes to the set loader. Both ways create a query on the mesh and
// destroy it before the mesh. Inputs above 1 MiB are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> blob(data, data + size);
    // The first byte picks: a set, or one tile added to a small mesh.
    if (!blob.empty() && (blob[0] & 1))
    {
        TiledNavMesh* mesh = CreateTiledNavMesh();
        NavMeshParams params {{0, 0, 0}, 4.0f, 4.0f, 4, 256};
        mesh->Init(params, 4);
        std::vector<uint8_t> tile(blob.begin() + 1, blob.end());
        // Rounds the size up to a multiple of four with zero bytes: 6 becomes 8.
        tile.resize((tile.size() + 3) & ~size_t(3));
        // The size test comes first, so AddTile gets at least a full header. A refused tile has
        // its header swapped in place and is tried once more, which lets the other byte order in.
        // The flag 0 leaves the bytes with the vector, which therefore has to outlive the mesh.
        if (tile.size() >= sizeof(NavMeshTileHeader) && NavStatusFailed(mesh->AddTile(tile.data(), int(tile.size()), 0, 0, nullptr)))
        {
            SwapTileHeaderByteOrder(tile.data());
            mesh->AddTile(tile.data(), int(tile.size()), 0, 0, nullptr);
        }
        if (NavMeshQuery* query = CreateNavMeshQuery(mesh, 64))
        {
            QueryFilter filter;
            PolygonRef ref = 0;
            query->FindNearestPoly(Vector3f(1, 0, 1), Vector3f(8, 8, 8), &filter, &ref, nullptr);
            DestroyNavMeshQuery(query);
        }
        DestroyTiledNavMesh(mesh);
        return 0;
    }
    // The conversion works in place on unvalidated bytes, so it gets a copy; the loader below
    // needs the blob unchanged, selector byte included.
    std::vector<uint8_t> swapped = blob;
    dtNavMeshSetSwapEndian(swapped.data(), int(swapped.size()));
    TiledNavMesh* mesh = CreateTiledNavMesh();
    if (!NavStatusFailed(mesh->InitFromSet(blob.data(), int(blob.size()))) && mesh->GetTileCount() > 0)
    {
        if (NavMeshQuery* query = CreateNavMeshQuery(mesh, 256))
        {
            QueryFilter filter;
            PolygonRef a = 0, b = 0;
            Vector3f pa, pb;
            const NavMeshTile* tile = nullptr;
            // Slots may be empty, so this takes the first one with a header. The tile count tested
            // above is what lets the bounds be read without a null test.
            for (int i = 0; i < mesh->GetMaxTiles() && !tile; ++i)
                tile = mesh->GetTile(i)->header ? mesh->GetTile(i) : nullptr;
            const float* bmin = tile->header->bmin;
            const float* bmax = tile->header->bmax;
            // The two searches start from opposite corners of the tile, with extents taken from
            // the bounds the blob itself declares.
            query->FindNearestPoly(Vector3f(bmin), Vector3f(bmax[0] - bmin[0], 10, bmax[2] - bmin[2]), &filter, &a, &pa);
            query->FindNearestPoly(Vector3f(bmax), Vector3f(bmax[0] - bmin[0], 10, bmax[2] - bmin[2]), &filter, &b, &pb);
            if (a && b)
            {
                query->InitSlicedFindPath(a, b, pa, pb, &filter);
                int done = 0;
                query->UpdateSlicedFindPath(1000, &done);
                PolygonRef path[64];
                int n = 0;
                query->FinalizeSlicedFindPath(path, &n, 64);
                Vector3f corners[16];
                uint8_t flags[16];
                PolygonRef refs[16];
                int m = 0;
                // The search may end with no polygons, and then there is no path to straighten.
                if (n > 0)
                    query->FindStraightPath(pa, pb, path, n, corners, flags, refs, &m, 16);
                float t;
                Vector3f normal;
                query->Raycast(a, pa, pb, &filter, &t, nullptr, &normal, path, &n, 64);
            }
            DestroyNavMeshQuery(query);
        }
        // Reads the same blob again into a mesh that already holds it, after the query on that
        // mesh is gone.
        mesh->ReloadTileFromSet(blob.data(), int(blob.size()), 0);
    }
    DestroyTiledNavMesh(mesh);
    return 0;
}

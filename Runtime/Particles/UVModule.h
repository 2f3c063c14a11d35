#pragma once

// The texture-sheet animation module's settings ("UVModule"): the frame
// over the particle's normalized age on a grid of tilesX x tilesY tiles,
// over the whole sheet or within one row. Stored after the module base:
// "frameOverTime" (MinMaxCurve), "tilesX", "tilesY", "animationType",
// "rowIndex" (int), "cycles" (float), "randomRow" (bool), alignment to 4.
// Disabled by default.

#include <cstddef>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"

class ParticleSystemParticles;

class UVModule : public ParticleModule
{
public:
    UVModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "UVModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Curve, "frameOverTime");
        transfer.Transfer(m_TilesX, "tilesX");
        transfer.Transfer(m_TilesY, "tilesY");
        transfer.Transfer(m_AnimationType, "animationType");
        transfer.Transfer(m_RowIndex, "rowIndex");
        transfer.Transfer(m_Cycles, "cycles");
        transfer.Transfer(m_RandomRow, "randomRow");
        transfer.Align();
    }

    // In this order: animation type into [0, 1]; both tile counts at least
    // 1; cycles truncated to a whole number, at least 1; the row index into
    // [0, tilesY - 1]; the curve's scalar into [0, 1].
    void CheckConsistency();

    // Each particle's place in the sheet, in [0, 1): the fraction of the
    // curve at its normalized age times the cycles, over the whole sheet
    // or within its row (fixed, or chosen once per particle).
    void Update(const ParticleSystemParticles& ps, float* frames, size_t first, size_t end);

    void GetNumTiles(int& x, int& y) const
    {
        x = m_TilesX;
        y = m_TilesY;
    }
    MinMaxCurve& GetCurve() { return m_Curve; }
    void SetTiles(int x, int y)
    {
        m_TilesX = x;
        m_TilesY = y;
    }
    void SetAnimationType(int type) { m_AnimationType = type; }
    void SetRowIndex(int row) { m_RowIndex = row; }
    void SetCycles(float cycles) { m_Cycles = cycles; }
    void SetRandomRow(bool random) { m_RandomRow = random; }
    int GetAnimationType() const { return m_AnimationType; }
    int GetRowIndex() const { return m_RowIndex; }
    float GetCycles() const { return m_Cycles; }
    bool GetRandomRow() const { return m_RandomRow; }

private:
    MinMaxCurve m_Curve;
    int m_TilesX = 1;
    int m_TilesY = 1;
    int m_AnimationType = 0; // 0 whole sheet, 1 single row
    int m_RowIndex = 0;
    float m_Cycles = 1.0f;
    bool m_RandomRow = true;
};

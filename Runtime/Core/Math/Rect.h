#pragma once

// Axis-aligned rectangle: origin (x, y) and size (width, height). Plain data.
template <typename T>
struct RectT
{
    T x, y, width, height;

    constexpr RectT() : x(0), y(0), width(0), height(0) {}
    constexpr RectT(T inX, T inY, T inWidth, T inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    constexpr T GetXMax() const { return x + width; }
    constexpr T GetYMax() const { return y + height; }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Half-open: the right and top edges are outside.
    constexpr bool Contains(T px, T py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    constexpr bool operator==(const RectT& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    constexpr bool operator!=(const RectT& o) const { return !(*this == o); }
};

typedef RectT<float> Rectf;
typedef RectT<int> RectInt;

// x' = floor(x + 0.5), y' = floor(y + 0.5); the far edges are truncated
// toward zero after adding 0.5: width' = trunc(x + width + 0.5) - x'.
// Values outside the int range (and NaN) saturate instead of overflowing.
RectInt RoundRectToInt(const Rectf& rect);

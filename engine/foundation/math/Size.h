#pragma once

namespace e2d {

/** A width and a height. */
class Size
{
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    Size(const Size& other) = default;
    Size& operator=(const Size& other) = default;

    void setSize(float w, float h);

    Size operator+(const Size& right) const;
    Size operator-(const Size& right) const;
    Size operator*(float a) const;

    /** Both dimensions differ by less than FLT_EPSILON. */
    bool equals(const Size& target) const;

    static const Size ZERO;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

} // namespace e2d

/*
 * Three colour representations, opaque bytes, bytes with alpha and floats, with constructors that
 * convert among them and named constants of each kind. Widening conversions are constexpr and
 * inline; Color4F to Color4B and Color4B to Color3B are defined out of line. The constants are
 * inline constexpr, so they can be used in constant expressions without a separate definition.
 */
#pragma once

namespace e2d {

// Forward declarations let each struct's constructors and comparisons name the colour types
// defined after it.
struct Color4B;
struct Color4F;

/** An opaque byte colour. */
struct Color3B
{
    // Channels from 0 to 255; no alpha is stored.
    unsigned char r;
    unsigned char g;
    unsigned char b;

    // Defaults to black.
    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(unsigned char red, unsigned char green, unsigned char blue)
        : r(red), g(green), b(blue)
    {
    }
    /** Alpha dropped. */
    Color3B(const Color4B& color);

    bool operator==(const Color3B& right) const;
    bool operator!=(const Color3B& right) const;
    /** A Color3B counts as opaque: it equals a Color4B only when that one's alpha is 255. */
    bool operator==(const Color4B& right) const;
    bool operator!=(const Color4B& right) const;

    // Each is defined below as inline constexpr.
    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

/** A byte colour with alpha. */
struct Color4B
{
    // Channels and alpha from 0 to 255; 255 alpha is opaque.
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;

    // Defaults to transparent black, with alpha 0, unlike Color4B::BLACK, whose alpha is 255.
    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(unsigned char red, unsigned char green, unsigned char blue,
                      unsigned char alpha)
        : r(red), g(green), b(blue), a(alpha)
    {
    }
    /** Alpha 255. */
    constexpr Color4B(const Color3B& color) : r(color.r), g(color.g), b(color.b), a(255) {}
    /** Each channel times 255, truncated toward zero; channels outside 0..1 saturate at 0 or
     *  255 and NaN reads as 0. */
    Color4B(const Color4F& color);

    bool operator==(const Color4B& right) const;
    bool operator!=(const Color4B& right) const;
    // Gives the same result as Color3B's comparison with the operands swapped.
    bool operator==(const Color3B& right) const;
    bool operator!=(const Color3B& right) const;

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

/** A float colour, channels 0 to 1. */
struct Color4F
{
    // Not clamped on construction; values outside 0 to 1 are kept until they are converted to
    // bytes.
    float r;
    float g;
    float b;
    float a;

    // Defaults to transparent black, with alpha 0.
    constexpr Color4F() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha)
    {
    }
    /** Each channel divided by 255. */
    constexpr Color4F(const Color4B& color)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f)
    {
    }
    /** Each channel divided by 255, with the given alpha. */
    constexpr Color4F(const Color3B& color, float alpha)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(alpha)
    {
    }

    bool operator==(const Color4F& right) const;
    bool operator!=(const Color4F& right) const;

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F GREEN;
    static const Color4F BLUE;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// The orange byte is 127, not 128; gray is 166 in bytes but 0.65 in floats.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
// Color4B(Color4F::ORANGE) computes 0.5 × 255 = 127.5, which truncates to 127, so converting the
// float orange gives this byte orange.
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

// Every alpha here is 255, so each constant equals the Color3B constant of the same name under the
// mixed ==.
inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};

// Every alpha is 1.0, which converts to a byte alpha of 255.
inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

} // namespace e2d

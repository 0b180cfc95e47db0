#pragma once

#include <string>

/**
 * Installed fonts the text tests use, found through the engine's FontLocator. Free of GoogleTest
 * (benchmarks and seed writers use it); E2D_REQUIRE_TEST_FONT fails a test that lacks one.
 */
namespace e2d_test {

enum class TestFont
{
    /** Latin with kerning ("AV" kerns by −2 px at 32 px). */
    DejaVuSans,
    /** CJK only: of ASCII it has the space alone; no kerning. */
    DroidSansFallback,
    /** Latin and CJK in one face (a .ttc, first face). */
    WenQuanYiMicroHei,
};

/** The family name fontconfig knows. */
const char* testFontFamily(TestFont font);
/** The Debian package that installs it. */
const char* testFontPackage(TestFont font);
/** The font file's path, or "" when the family is not installed. */
std::string testFontPath(TestFont font);

} // namespace e2d_test

/** Declares `var` as the font's path; fails the test (naming the package) when it is missing. */
#define E2D_REQUIRE_TEST_FONT(var, font)                                                      \
    const std::string var = e2d_test::testFontPath(font);                                     \
    ASSERT_FALSE(var.empty()) << "the font \"" << e2d_test::testFontFamily(font)              \
                              << "\" is not installed (Debian package "                       \
                              << e2d_test::testFontPackage(font) << ")"

// The sheets as the game loads them: through the sprite-frame cache, with a GL director.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "PackLint.h"
#include "support/RenderFixture.h"

namespace content_test {

class PackSheets : public e2d_test::RenderFixture
{
};

TEST_F(PackSheets, TheBuiltPackHasNoFaultWithTheSpriteFrameCache)
{
    PackLint lint(packRoot(), manifests());
    lint.useSpriteFrameCache(true);
    const std::vector<LintFault> faults = lint.run();
    EXPECT_TRUE(faults.empty()) << PackLint::describe(faults);
}

} // namespace content_test

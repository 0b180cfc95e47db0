#pragma once

namespace e2d_test {

/**
 * While it lives the configuration answers that vertex array objects are not supported (it
 * re-reads the GL's facts with the VAO extension left out of the extension list); the real
 * answer comes back at destruction. A renderer made and initialised inside takes the plain path.
 * Free of GoogleTest, so the benchmarks use it too.
 */
class ScopedNoVAOSupport
{
public:
    ScopedNoVAOSupport();
    ~ScopedNoVAOSupport();
    ScopedNoVAOSupport(const ScopedNoVAOSupport&) = delete;
    ScopedNoVAOSupport& operator=(const ScopedNoVAOSupport&) = delete;
};

} // namespace e2d_test

// Settings every test program makes for itself before any test runs, so that a test behaves the
// same run through CTest, by hand or under a debugger. A value already in the environment wins.
#include <cstdlib>
#include <sys/stat.h>

namespace {

struct ProgramEnvironment
{
    ProgramEnvironment()
    {
        // OpenAL Soft probes every back end it knows on first use, PulseAudio's client included
        // wherever that library is installed (every desktop): the tests would then depend on the
        // host's sound server and, under ThreadSanitizer, report races inside its client. The
        // loopback devices the tests render through need no back end; a default device opened
        // by a test is the null output, which plays on its own clock and reaches no speaker.
        ::setenv("ALSOFT_DRIVERS", "null", 0);
#ifdef E2D_TEST_SHADER_CACHE_DIR
        // Every test that draws is a process of its own, and each one had the software GL
        // driver compile the engine's shaders anew (the game's tests point the cache folder into
        // their own temporary homes). One cache for the build's test programs compiles each
        // shader once; what is drawn is the same, and nothing lands in the user's own cache.
        ::mkdir(E2D_TEST_SHADER_CACHE_DIR, 0755);
        ::setenv("MESA_SHADER_CACHE_DIR", E2D_TEST_SHADER_CACHE_DIR, 0);
#endif
    }
};

const ProgramEnvironment kProgramEnvironment;

} // namespace

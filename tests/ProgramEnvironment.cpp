// Settings every test program makes for itself before any test runs, so that a test behaves the
// same run through CTest, by hand or under a debugger. A value already in the environment wins.
#include <cstdlib>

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
    }
};

const ProgramEnvironment kProgramEnvironment;

} // namespace

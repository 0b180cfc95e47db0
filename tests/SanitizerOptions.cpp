// Defaults for the sanitizer runtimes in every test program; the environment can still override.
extern "C" {

__attribute__((used)) const char* __asan_default_options()
{
    // intercept_tls_get_addr=0: this toolchain's runtime (GCC 12 with glibc 2.36) can record a
    // garbage dynamic-TLS range for the main thread once the GL driver's libraries are loaded;
    // the leak check at exit then crashes in its tracer ("Tracer caught signal 11") after every
    // test has passed, depending only on the memory layout (even the length of the arguments).
    return "detect_leaks=1:strict_string_checks=1:intercept_tls_get_addr=0";
}

// OpenAL Soft is not built for ThreadSanitizer: alcDestroyContext tells the context's event
// thread to stop through a ring buffer ordered by atomics the runtime cannot see, so the two copies
// read as a race (seen under load against the library's event thread). Only races with an access
// made inside that call are left out, by the frame AudioOutput makes for it; every other access of
// the library's is checked, such as alBufferData copying a buffer another thread of ours writes.
__attribute__((used)) const char* __tsan_default_suppressions()
{
    return "race:destroyContextInLibrary\n";
}

__attribute__((used)) const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

} // extern "C"

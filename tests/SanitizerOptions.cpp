// Defaults for the sanitizer runtimes in every test program; the environment can still override.
extern "C" {

__attribute__((used)) const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1";
}

__attribute__((used)) const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

} // extern "C"

// Linked into a test program that runs a second time under a German locale (decimal comma):
// with E2D_TEST_GERMAN_LOCALE set, the whole run switches the process to de_DE first, so every
// test of the program shows that numbers are read and written the same there.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class GermanLocaleRun : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        _previous = previous ? previous : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        {
            if (std::setlocale(LC_ALL, name))
            {
                char text[16];
                std::snprintf(text, sizeof text, "%.1f", 1.5);
                ASSERT_STREQ(text, "1,5") << name << " does not write a decimal comma";
                return;
            }
        }
        FAIL() << "E2D_TEST_GERMAN_LOCALE is set, but no de_DE locale is installed "
                  "(scripts/install-deps makes one)";
    }

    void TearDown() override { std::setlocale(LC_ALL, _previous.c_str()); }

private:
    std::string _previous;
};

const bool s_registered = std::getenv("E2D_TEST_GERMAN_LOCALE") != nullptr &&
                          ::testing::AddGlobalTestEnvironment(new GermanLocaleRun()) != nullptr;

} // namespace

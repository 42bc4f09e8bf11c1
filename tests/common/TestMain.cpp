#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/MessageLoop.h"

namespace
{
// Presets live below ~/.config, so every test process gets a HOME of its own that nothing else sees.
std::filesystem::path makePrivateHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brunolix-test-home-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makePrivateHome();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        const brunolix::test::ScopedMessageManager messageManager;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}

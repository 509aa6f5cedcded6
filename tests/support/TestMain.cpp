#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// Each test program works in a temporary folder of its own, made here and removed at the end:
// whatever a test or a program it runs writes to the temporary folder goes with it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::error_code ec;
    std::string own = (std::filesystem::temp_directory_path(ec) / "dogwatch-tests-XXXXXX").string();
    const char* made = ec ? nullptr : mkdtemp(own.data());
    if (made) setenv("TMPDIR", made, 1);
    else std::fprintf(stderr, "cannot make a private temporary folder; the tests use the shared one\n");
    const int result = RUN_ALL_TESTS();
    if (made) std::filesystem::remove_all(made, ec);
    return result;
}

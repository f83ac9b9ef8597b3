#include <gtest/gtest.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

// For test programs that load built modules as a host would and link no framework code.
int main (int argc, char** argv)
{
#if defined(_WIN32)
    // CTest reads the test list line by line; text mode would end each line with CR LF.
    _setmode (_fileno (stdout), _O_BINARY);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

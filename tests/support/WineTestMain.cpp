// GoogleTest's main for the test programs that run inside Wine: the launcher binds the Win32
// bridge on this thread and calls velorin_program_main with the program's path as argv[0]. The
// child cases (suites named WineChild...) run only in the children that runChild starts.

#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc,
                                                                          char **argv) {
    char resolved[PATH_MAX];
    WineProgram::programPath() = realpath(argv[0], resolved) ? resolved : argv[0];
    testing::InitGoogleTest(&argc, argv);
    if (!WineProgram::isChild()) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? "-WineChild*.*" : ":WineChild*.*";
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}

// The engine library opens OpenGL and EGL at run time: readelf lists neither among the
// libraries it needs, so it loads where no graphics library is installed.

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GLLink, EngineLibraryNeedsNoGraphicsLibrary) {
    ProcessResult result = runProgram({"readelf", "-d", VELORIN_LIBRARY});
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_NE(result.output.find("(NEEDED)"), std::string::npos) << result.output;
    for (const char *library : {"[libGL", "[libEGL", "[libOpenGL", "[libGLX", "[libGLES"})
        EXPECT_EQ(result.output.find(library), std::string::npos) << library << "\n"
                                                                  << result.output;
}

} // namespace

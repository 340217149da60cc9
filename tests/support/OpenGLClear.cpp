#include "tests/support/OpenGLClear.h"

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLWrapper.h"
#include "tests/support/Process.h"

#include <string>

std::vector<unsigned char> readOpenGLClear(int width, int height, const float color[4]) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return {};
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0))
        return {};
    gl.glClearColor(color[0], color[1], color[2], color[3]);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.glFinish();
    return pixels;
}

std::vector<unsigned char> readScreen(int x, int y, int width, int height) {
    std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                       std::to_string(x) + "+" + std::to_string(y);
    ProcessResult capture =
        runProgram({"import", "-window", "root", "-crop", crop, "-depth", "8", "rgba:-"});
    if (capture.status != 0 || capture.output.size() != size_t(width) * height * 4)
        return {};
    return std::vector<unsigned char>(capture.output.begin(), capture.output.end());
}

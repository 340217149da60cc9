// A small program that drives GLExt's state cache on a real context, for a trace of the calls
// that reach OpenGL: three binds of one texture to unit 0, the same texture on unit 1, another
// on unit 0, that one again through bindTexture; three equal viewports; one program three
// times, another twice, then none.

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLWrapper.h"
#include "tests/render/gl/GLTestProgram.h"

int main() {
    if (!GLWrapper::init())
        return 1;
    GLAppWindow window(1);
    if (!window.setVideoMode(64, 64, App::VIDEO_DEFAULT, 0))
        return 2;
    GLuint textures[2] = {};
    gl.glGenTextures(2, textures);
    for (int i = 0; i < 3; i++)
        GLExt::setTexture(0, GL_TEXTURE_2D, textures[0]);
    GLExt::setTexture(1, GL_TEXTURE_2D, textures[0]);
    GLExt::setTexture(0, GL_TEXTURE_2D, textures[1]);
    GLExt::bindTexture(0, GL_TEXTURE_2D, textures[1]);
    for (int i = 0; i < 3; i++)
        GLExt::setViewport(0, 0, 64, 64);
    GLuint programs[2] = {linkTestProgram(), linkTestProgram()};
    for (int i = 0; i < 3; i++)
        GLExt::setProgram(programs[0]);
    GLExt::setProgram(programs[1]);
    GLExt::setProgram(programs[1]);
    GLExt::setProgram(0);
    gl.glFinish();
    return GLExt::checkErrors();
}

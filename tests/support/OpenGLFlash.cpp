/*
 * Renders a list of movies on one headless OpenGL window, each into an offscreen target of its own
 * size, and returns their pixels and statistics in the order of the list. A movie that does not
 * load keeps its place as an empty picture with zero counts, while a failure to set up OpenGL or
 * the window gives an empty list.
 */
#include "tests/support/OpenGLFlash.h"

#include "platform/Ffp.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLFlash.h"
#include "render/gl/GLWrapper.h"
#include "tests/render/gl/GLFlashTarget.h"

#include <algorithm>

namespace {

FlashPicture drawMovie(const FlashMovieFile &file) {
    FlashPicture picture;
    BilinearFlash<GLFlash> movie(file.path.c_str());
    if (!movie.isLoaded())
        return picture;
    GLFlashTarget target(file.width, file.height);
    Ffp *ffp = Ffp::get();
    ffp->enable(8);
    setFlashTransform(ffp, file.width, file.height);
    movie.render(0, 0, 0);
    ffp->disable();
    picture.pixels = target.read();
    picture.dips = movie.getNumDips();
    picture.lines = movie.getNumLines();
    picture.triangles = movie.getNumTriangles();
    return picture;
}

} // namespace

std::vector<FlashPicture> drawOpenGLFlash(const std::vector<FlashMovieFile> &movies) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return {};
    // Starting at 1 keeps the size positive for an empty list; movies of 300x100 and 200x400 give
    // 300x400.
    int width = 1, height = 1;
    for (const FlashMovieFile &file : movies) {
        width = std::max(width, file.width);
        height = std::max(height, file.height);
    }
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0) || Ffp::get() == nullptr)
        return {};
    std::vector<FlashPicture> pictures;
    for (const FlashMovieFile &file : movies)
        pictures.push_back(drawMovie(file));
    return pictures;
}

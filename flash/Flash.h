/* Flash: a player of one Flash movie, as the render manager makes it for a back end.
 *
 * The movie's header gives its frame rectangle in twips (1/20 pixel), its frame count and its
 * frame rate; the movie is loaded when it has a root. The player itself (reading the movie,
 * its display list and its scripts) is not built yet, so no movie loads: a Flash object holds
 * the name of its movie file, answers isLoaded with 0 and a size and frame count of 0, and
 * draws nothing. Each back end derives the renderer of its graphics API; NULLFlash, the null
 * back end's, draws nothing.
 *
 * Rules of use:
 * - Made by RenderManager::createFlash, owned by the caller; main thread only.
 * - prepareFrames once after creation when the movie is shown frame by frame (setFrame);
 *   otherwise update advances it with the time step.
 * - release frees what the renderer made on the graphics device; it is made again on next use.
 */

#pragma once

#include "corelib/String.h"

class Flash {
public:
    explicit Flash(const char *name);
    virtual ~Flash() = default;
    Flash(const Flash &) = delete;
    Flash &operator=(const Flash &) = delete;

    const char *getName() const { return name.get(); }

    int isLoaded() const { return loaded; }
    // The frame rectangle in pixels.
    int getWidth() const { return width_twips / 20; }
    int getHeight() const { return height_twips / 20; }
    int getNumFrames() const { return num_frames; }
    float getFrameRate() const { return frame_rate; }
    // Clamped to the first and the last frame.
    void setFrame(int frame);
    int getFrame() const { return frame; }
    void prepareFrames();

    virtual void update(float ifps);
    virtual void render(int x, int y);
    virtual void release();

protected:
    int loaded = 0;
    int width_twips = 0;
    int height_twips = 0;
    int num_frames = 0;
    float frame_rate = 0.0f;
    int frame = 0;

private:
    String name;
};

class NULLFlash : public Flash {
public:
    explicit NULLFlash(const char *name) : Flash(name) {}
};

// The OpenGL back end's renderer of a movie; it draws nothing until the player reads movies.
class GLFlash : public Flash {
public:
    explicit GLFlash(const char *name) : Flash(name) {}
};

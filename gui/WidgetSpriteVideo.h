/* WidgetSpriteVideo: a video file played into layer 0, on a clock of its own or on the time of
 * a sound or ambient source that plays the video's sound track.
 *
 * The sprite opens the file when made and shows its first frame; the frame image is RGB8 of
 * the video's size and layer 0's texture is updated in place with every new frame. Frames are
 * decoded as YUV (drawn through the fixed-function layer's conversion program, mode 10, while
 * that layer's programs are bound) or as RGB (drawn as they are).
 *
 * While playing, at most once per engine frame and never from inside another render
 * (WidgetSpriteFrame), the sprite takes the clock from its sound source, else its ambient
 * source, else keeps its own; a clock more than two frames behind the video restarts the video
 * from its first frame; frames are skipped until the next one reaches the clock and that one is
 * shown; the end of the file stops playing, or with loop rewinds to 0 and plays on. Then the
 * clock advances by the game's frame time (a source's clock is read again next time).
 *
 * Failures: a file that does not open leaves an empty sprite (play only sets the flag); a
 * video whose frame time is not a positive number (a damaged file) does not play, and play
 * says so, since the clock could never be reached frame by frame.
 *
 * Videos open through the loader the engine installs (the sound system's reader): the GUI
 * stands below the sound system. Without one no video opens.
 *
 * Rules of use: the sources are not owned; a source deleted while set is forgotten. Main thread
 * only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/GuiWatch.h"
#include "gui/WidgetSprite.h"
#include "image/Image.h"

#include <memory>

class AmbientSource;
class Node;
class SoundSource;
class VideoFile;

class WidgetSpriteVideo : public WidgetSprite {
public:
    // Opens a video file by name, null when it cannot.
    using Loader = VideoFile *(*)(const char *name);
    static void setLoader(Loader loader);

    WidgetSpriteVideo(Gui *gui, const char *name, int yuv = 1);
    ~WidgetSpriteVideo() override;

    void setLoop(int loop) { this->loop = loop; }
    int getLoop() const { return loop; }
    // For frames decoded from now on and for drawing.
    void setYUV(int yuv) { this->yuv = yuv; }
    int getYUV() const { return yuv; }
    // The clock in seconds; a value that is not finite becomes 0.
    void setVideoTime(float time);
    float getVideoTime() const { return time; }
    void setSoundSource(SoundSource *source);
    SoundSource *getSoundSource() const;
    void setAmbientSource(AmbientSource *source);
    AmbientSource *getAmbientSource() const;

    // Seeks to the clock when it was stopped.
    void play();
    // The clock stays where it is.
    void stop() { playing = 0; }
    int isPlaying() const { return playing != 0; }
    int isStopped() const { return playing == 0; }

    void update(float ifps) override;
    using WidgetSprite::render;
    void render() override;

private:
    // The next frame into the frame image; 0 at the end of the file.
    int read_frame();
    void advance();

    int last_frame = -1;
    int loop = 0;
    int yuv;
    int playing = 0;
    float time = 0.0f;
    String name;
    std::unique_ptr<VideoFile> video;
    Image image;
    GuiWatched<SoundSource, Node> sound_source;
    GuiWatched<AmbientSource> ambient_source;
};

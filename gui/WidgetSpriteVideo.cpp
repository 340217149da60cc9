/*
 * Keeps a decoder in step with a clock: update chooses the clock, advance moves the decoder up to
 * it by seeking, skipping and reading, and the decoded image goes to layer 0. The constructor,
 * play and advance share one decoder, one image and one playing flag. play checks the frame time
 * before it sets the flag, and advance relies on that check when it steps and divides by this
 * time.
 */
#include "gui/WidgetSpriteVideo.h"

#include "corelib/Log.h"
#include "gui/WidgetSpriteFrame.h"
#include "platform/Ffp.h"
#include "sound/AmbientSource.h"
#include "sound/SoundSource.h"
#include "sound/VideoFile.h"

#include <cmath>

namespace {

// The fixed-function programs the sprite draws with.
constexpr int VIDEO_FFP_PLAIN = 0;
constexpr int VIDEO_FFP_YUV = 10;

constinit WidgetSpriteVideo::Loader video_loader = nullptr;

} // namespace

void WidgetSpriteVideo::setLoader(Loader loader) {
    video_loader = loader;
}

WidgetSpriteVideo::WidgetSpriteVideo(Gui *gui, const char *file, int yuv)
    : WidgetSprite(gui), yuv(yuv), name(file ? file : "") {
    setBlendFunc(GUI_BLEND_NONE, GUI_BLEND_NONE);
    if (video_loader != nullptr)
        video.reset(video_loader(file));
    if (video == nullptr)
        return;
    // read_frame writes straight into these pixels, so the image must exist first. Without it the
    // decoder is dropped, and later calls treat the sprite as one with no video.
    if (!image.create2D(video->getWidth(), video->getHeight(), Image::IMAGE_FORMAT_RGB8)) {
        video.reset();
        return;
    }
    read_frame();
    setImage(image, 1);
}

WidgetSpriteVideo::~WidgetSpriteVideo() = default;

void WidgetSpriteVideo::setVideoTime(float value) {
    time = std::isfinite(value) ? value : 0.0f;
}

void WidgetSpriteVideo::setSoundSource(SoundSource *source) {
    sound_source.set(source);
}

SoundSource *WidgetSpriteVideo::getSoundSource() const {
    return sound_source.get();
}

void WidgetSpriteVideo::setAmbientSource(AmbientSource *source) {
    ambient_source.set(source);
}

AmbientSource *WidgetSpriteVideo::getAmbientSource() const {
    return ambient_source.get();
}

int WidgetSpriteVideo::read_frame() {
    unsigned char *pixels = image.getPixels();
    // Both formats land in the same RGB8 image, so with yuv set its pixels are not colours until
    // render's program converts them.
    return yuv ? video->readFrameYUV(pixels) : video->readFrameRGB(pixels);
}

/* Skipping frames until one reaches the clock takes the frame time as its step: with none
 * (0, negative, not a number, as a damaged file may claim) it would never gain on the clock
 * and would decode the whole file in one frame.
 */
void WidgetSpriteVideo::play() {
    if (!playing && video != nullptr) {
        const float frame_time = video->getFrameTime();
        // The negated comparison also catches NaN, for which any comparison is false.
        if (!(frame_time > 0.0f) || !std::isfinite(frame_time)) {
            Log::error("WidgetSpriteVideo::play(): \"%s\" video has no positive frame time\n",
                       name.get());
            return;
        }
        video->seek(time);
    }
    playing = 1;
}

void WidgetSpriteVideo::update(float) {
    if (!WidgetSpriteFrame::isDue(last_frame, 1) || video == nullptr || !playing)
        return;
    if (SoundSource *source = sound_source.get())
        time = source->getTime();
    else if (AmbientSource *source = ambient_source.get())
        time = source->getTime();
    advance();
    time += WidgetSpriteFrame::getGameIFps();
}

// The video's time is the end of its last decoded frame.
void WidgetSpriteVideo::advance() {
    const float frame_time = video->getFrameTime();
    // With 0.04 s frames, a video at 1.0 and a clock at 0.5, 0.92 > 0.5 holds: it seeks to
    // fmod(0.5, 0.04) = 0.02 and the loop below skips forward to the clock.
    if (video->getTime() - 2.0f * frame_time > time)
        video->seek(std::fmod(time, frame_time));
    while (video->getTime() + frame_time < time) {
        if (!video->skipFrame()) {
            playing = 0;
            break;
        }
    }
    int decoded = 0;
    // A video already at the clock decodes nothing, and the texture keeps its picture.
    if (video->getTime() < time) {
        decoded = read_frame();
        if (!decoded)
            playing = 0;
    }
    // The clock is zeroed first because play seeks to it, and play seeks only while the flag is 0.
    if (loop && !playing) {
        time = 0.0f;
        play();
    }
    if (decoded)
        setImage(image, 1);
}

void WidgetSpriteVideo::render() {
    Ffp *ffp = Ffp::get();
    if (!yuv || ffp == nullptr || !ffp->isEnabled()) {
        WidgetSprite::render();
        return;
    }
    ffp->disable();
    ffp->enable(VIDEO_FFP_YUV);
    WidgetSprite::render();
    ffp->disable();
    ffp->enable(VIDEO_FFP_PLAIN);
}

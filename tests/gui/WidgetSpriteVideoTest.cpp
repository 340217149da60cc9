// The video sprite on a Theora file that ffmpeg makes (66 x 50 test pictures at 25 frames a
// second): after each update layer 0 holds the frame that ffmpeg's own decoder gives for the
// clock, on the sprite's clock and on a sound or ambient source's (a source that goes back
// makes the video restart and skip forward; a deleted source is forgotten); the end stops it
// or, looping, rewinds; it advances once per engine frame and never inside a nested render;
// YUV frames draw through the conversion program and RGB ones without it; a video without a
// positive frame time does not play.

#include "gui/WidgetSpriteVideo.h"

#include "sound/AmbientSource.h"
#include "sound/SoundSource.h"
#include "sound/VideoFile.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/sound/MediaFixtures.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int VIDEO_WIDTH = 66;
constexpr int VIDEO_HEIGHT = 50;
constexpr int VIDEO_FRAMES = 12;
constexpr float VIDEO_FRAME_TIME = 0.04f;
// The game's frame time: a clock of n / 64 s never meets a frame's edge k / 25 s here.
constexpr float VIDEO_IFPS = 1.0f / 64.0f;

// What the sprite asks of a video: the reader, with its seeks and skips counted.
struct VideoCalls {
    int seeks = 0;
    int skips = 0;
    int reads = 0;
};

class CountedVideo : public VideoFile {
public:
    CountedVideo(VideoFile *video, VideoCalls *calls) : video(video), calls(calls) {}

    int getWidth() override { return video->getWidth(); }
    int getHeight() override { return video->getHeight(); }
    float getFrameRate() override { return video->getFrameRate(); }
    float getFrameTime() override { return frame_time ? *frame_time : video->getFrameTime(); }
    int seek(float time) override {
        calls->seeks++;
        return video->seek(time);
    }
    float getTime() override { return video->getTime(); }
    int readFrameYUV(unsigned char *dest) override {
        calls->reads++;
        return video->readFrameYUV(dest);
    }
    int readFrameRGB(unsigned char *dest) override {
        calls->reads++;
        return video->readFrameRGB(dest);
    }
    int skipFrame() override {
        calls->skips++;
        return video->skipFrame();
    }

    // A frame time that a damaged file would claim instead of the reader's.
    static inline const float *frame_time = nullptr;

private:
    std::unique_ptr<VideoFile> video;
    VideoCalls *calls;
};

VideoCalls video_calls;

VideoFile *loadCounted(const char *name) {
    VideoFile *video = VideoFile::load(name);
    return video ? new CountedVideo(video, &video_calls) : nullptr;
}

class WidgetSpriteVideoTest : public RenderFixture {
protected:
    static void SetUpTestSuite() {
        media = new MediaFolder("sprite_video");
        media->run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                    "testsrc=size=66x50:rate=25", "-frames:v", "12", "-pix_fmt", "yuv420p",
                    "-c:v", "libtheora", "-q:v", "7", "video.ogv"});
        rgb = new std::string(ffmpegFrames("rgb24"));
        yuv = new std::string(ffmpegFrames("yuv420p"));
    }
    static void TearDownTestSuite() {
        delete media;
        delete rgb;
        delete yuv;
        media = nullptr;
    }
    static std::string ffmpegFrames(const char *format) {
        return media->output({"ffmpeg", "-loglevel", "error", "-i", "video.ogv", "-f",
                              "rawvideo", "-pix_fmt", format, "-"});
    }

    void SetUp() override {
        RenderFixture::SetUp();
        makeRender();
        host.game_ifps = VIDEO_IFPS;
        video_calls = {};
        WidgetSpriteVideo::setLoader(&loadCounted);
    }
    void TearDown() override {
        WidgetSpriteVideo::setLoader(nullptr);
        CountedVideo::frame_time = nullptr;
        RenderFixture::TearDown();
    }

    std::unique_ptr<WidgetSpriteVideo> open(int decode_yuv) {
        return std::make_unique<WidgetSpriteVideo>(&gui, media->path("video.ogv").c_str(),
                                                   decode_yuv);
    }
    // An update in a new engine frame.
    static void frame(WidgetSpriteVideo &sprite) {
        engine_globals.frame++;
        sprite.update(1.0f);
    }

    // The greatest difference of the sprite's picture from ffmpeg's RGB frame.
    static int rgbDifference(const WidgetSpriteVideo &sprite, int index) {
        const Image &image = sprite.getImage();
        const unsigned char *pixels = image.getPixels();
        int largest = 0;
        for (int y = 0; y < VIDEO_HEIGHT; y++) {
            for (int x = 0; x < VIDEO_WIDTH; x++) {
                for (int c = 0; c < 3; c++) {
                    int ours = pixels[(size_t(y) * image.getWidth() + x) * 3 + c];
                    int theirs = static_cast<unsigned char>(
                        (*rgb)[((size_t(index) * VIDEO_HEIGHT + y) * VIDEO_WIDTH + x) * 3 + c]);
                    largest = std::max(largest, std::abs(ours - theirs));
                }
            }
        }
        return largest;
    }
    // The number of luma samples of the sprite's YUV picture that differ from ffmpeg's.
    static int lumaDifferences(const WidgetSpriteVideo &sprite, int index) {
        const Image &image = sprite.getImage();
        const unsigned char *pixels = image.getPixels();
        const size_t plane = VIDEO_WIDTH * VIDEO_HEIGHT;
        const size_t chroma = size_t((VIDEO_WIDTH + 1) / 2) * ((VIDEO_HEIGHT + 1) / 2);
        const char *luma = yuv->data() + index * (plane + 2 * chroma);
        int differing = 0;
        for (int y = 0; y < VIDEO_HEIGHT; y++) {
            for (int x = 0; x < VIDEO_WIDTH; x++)
                differing += pixels[(size_t(y) * image.getWidth() + x) * 3] !=
                             static_cast<unsigned char>(luma[y * VIDEO_WIDTH + x]);
        }
        return differing;
    }
    // The frame ffmpeg shows at a time.
    static int frameAt(float time) { return int(std::floor(time / VIDEO_FRAME_TIME)); }

    static inline MediaFolder *media = nullptr;
    static inline std::string *rgb = nullptr;
    static inline std::string *yuv = nullptr;
    RecordingFfp ffp;
    FixedFontGui gui;
};

} // namespace

// On its own clock: the first frame at once, then after every update the frame of the clock
// the update read, each within 4 of ffmpeg's RGB (the next frame differs by far more); layer 0's
// texture is updated in place. At the end the video stops and the clock stays.
TEST_F(WidgetSpriteVideoTest, FramesFollowTheSpritesClock) {
    ASSERT_EQ(rgb->size(), size_t(VIDEO_FRAMES * VIDEO_WIDTH * VIDEO_HEIGHT * 3));
    std::unique_ptr<WidgetSpriteVideo> sprite = open(0);
    EXPECT_EQ(sprite->getImage().getWidth(), 80) << "the coded size";
    EXPECT_EQ(sprite->getImage().getFormat(), int(Image::IMAGE_FORMAT_RGB8));
    EXPECT_EQ(sprite->getBlendSrcFunc(), GUI_BLEND_NONE);
    EXPECT_LE(rgbDifference(*sprite, 0), 4);
    EXPECT_TRUE(sprite->isStopped());
    const int made = gui.textures->made;
    frame(*sprite);
    EXPECT_EQ(sprite->getVideoTime(), 0.0f) << "stopped";
    sprite->play();
    EXPECT_TRUE(sprite->isPlaying());
    int updates = 0;
    while (sprite->isPlaying() && updates < 100) {
        const float clock = sprite->getVideoTime();
        frame(*sprite);
        updates++;
        if (!sprite->isPlaying())
            break;
        const int index = frameAt(clock);
        EXPECT_LE(rgbDifference(*sprite, index), 4) << "clock " << clock;
        if (index + 1 < VIDEO_FRAMES)
            EXPECT_GT(rgbDifference(*sprite, index + 1), 4) << "clock " << clock;
        EXPECT_FLOAT_EQ(sprite->getVideoTime(), clock + VIDEO_IFPS);
    }
    EXPECT_TRUE(sprite->isStopped());
    EXPECT_EQ(updates, 32) << "the twelfth frame ends at 0.48 s, the clock of update 32";
    EXPECT_EQ(gui.textures->made, made) << "one texture, updated in place";
    const float stopped_at = sprite->getVideoTime();
    frame(*sprite);
    EXPECT_EQ(sprite->getVideoTime(), stopped_at);
    EXPECT_EQ(video_calls.skips, 0) << "one frame at a time, none skipped";
}

// A sound source drives the clock; when it goes back by more than two frames the video
// restarts from the beginning and skips forward to the source's time; an ambient source is
// the clock only without a sound source. A deleted source is forgotten and the sprite goes on
// from the last time it read.
TEST_F(WidgetSpriteVideoTest, SourcesDriveTheClockAndAreForgotten) {
    std::unique_ptr<WidgetSpriteVideo> sprite = open(0);
    auto source = std::make_unique<SoundSource>();
    auto ambient = std::make_unique<AmbientSource>();
    sprite->setSoundSource(source.get());
    sprite->setAmbientSource(ambient.get());
    EXPECT_EQ(sprite->getSoundSource(), source.get());
    EXPECT_EQ(sprite->getAmbientSource(), ambient.get());
    sprite->play();
    ambient->setTime(0.05f);
    struct Step {
        float time; // of the sound source
        int seeks;  // by the update
        int skips;
    };
    const Step steps[] = {
        {0.30f, 0, 6}, {0.31f, 0, 0}, {0.33f, 0, 0}, {0.13f, 1, 2}, {0.15f, 0, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.time);
        source->setTime(step.time);
        const VideoCalls before = video_calls;
        frame(*sprite);
        EXPECT_EQ(video_calls.seeks - before.seeks, step.seeks);
        EXPECT_EQ(video_calls.skips - before.skips, step.skips);
        EXPECT_LE(rgbDifference(*sprite, frameAt(step.time)), 4);
        EXPECT_FLOAT_EQ(sprite->getVideoTime(), step.time + VIDEO_IFPS);
    }
    source.reset();
    EXPECT_EQ(sprite->getSoundSource(), nullptr);
    ambient->setTime(0.21f);
    frame(*sprite);
    EXPECT_LE(rgbDifference(*sprite, frameAt(0.21f)), 4) << "the ambient source's clock";
    ambient.reset();
    EXPECT_EQ(sprite->getAmbientSource(), nullptr);
    frame(*sprite);
    EXPECT_FLOAT_EQ(sprite->getVideoTime(), 0.21f + 2.0f * VIDEO_IFPS) << "its own clock";
}

// Looping, the end rewinds the clock to 0 and plays on: frames follow the new clock (the
// reader's restart passes over the first frame, so the last one stays until the second).
TEST_F(WidgetSpriteVideoTest, LoopingRewindsAtTheEnd) {
    std::unique_ptr<WidgetSpriteVideo> sprite = open(0);
    sprite->setLoop(1);
    EXPECT_EQ(sprite->getLoop(), 1);
    sprite->setVideoTime(0.46f);
    sprite->play();
    int rewound = 0;
    for (int i = 0; i < 12; i++) {
        const float clock = sprite->getVideoTime();
        frame(*sprite);
        EXPECT_TRUE(sprite->isPlaying());
        if (sprite->getVideoTime() < clock) {
            rewound++;
            EXPECT_FLOAT_EQ(sprite->getVideoTime(), VIDEO_IFPS);
        } else if (rewound && clock >= VIDEO_FRAME_TIME) {
            EXPECT_LE(rgbDifference(*sprite, frameAt(clock)), 4) << clock;
        }
    }
    EXPECT_EQ(rewound, 1);
    for (float bad : {NAN, INFINITY}) {
        sprite->setVideoTime(bad);
        EXPECT_EQ(sprite->getVideoTime(), 0.0f);
    }
}

// Once per engine frame, however many Guis update it; never inside a nested render; on every
// update while the splash screen shows; a paused game holds the clock.
TEST_F(WidgetSpriteVideoTest, AdvancesOncePerEngineFrame) {
    struct Case {
        const char *name;
        int splash;
        int nested;
        float game_ifps;
        int updates; // in one engine frame
        float advanced;
    };
    const Case cases[] = {
        {"two updates", 0, 0, VIDEO_IFPS, 2, VIDEO_IFPS},
        {"nested", 0, 1, VIDEO_IFPS, 2, 0.0f},
        {"splash", 1, 0, VIDEO_IFPS, 3, 3.0f * VIDEO_IFPS},
        {"splash in a nested render", 1, 1, VIDEO_IFPS, 2, 2.0f * VIDEO_IFPS},
        {"paused", 0, 0, 0.0f, 1, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WidgetSpriteVideo> sprite = open(1);
        sprite->play();
        host.splash = c.splash;
        host.game_ifps = c.game_ifps;
        render->recording_renderer->setReflectionFlag(c.nested);
        gui.addChild(sprite.get());
        engine_globals.frame++;
        for (int i = 0; i < c.updates; i++)
            gui.update(0.1f);
        EXPECT_FLOAT_EQ(sprite->getVideoTime(), c.advanced);
        render->recording_renderer->setReflectionFlag(0);
        gui.removeChild(sprite.get());
    }
}

// YUV frames hold the decoder's planes and draw through the conversion program while the
// fixed-function programs are bound; RGB frames, and YUV ones with nothing bound, draw plainly.
// setYUV changes the next frame's decoding.
TEST_F(WidgetSpriteVideoTest, YUVDrawsThroughTheConversionProgram) {
    std::unique_ptr<WidgetSpriteVideo> sprite = open(1);
    EXPECT_EQ(sprite->getYUV(), 1);
    EXPECT_EQ(lumaDifferences(*sprite, 0), 0);
    sprite->setPosition(4, 4);
    gui.addChild(sprite.get(), GUI_ALIGN_OVERLAP);
    struct Case {
        int yuv;
        int bound;
        int mode;
    };
    for (const Case &c : {Case{1, 1, 10}, Case{0, 1, 0}, Case{1, 0, -1}}) {
        SCOPED_TRACE(c.yuv * 10 + c.bound);
        sprite->setYUV(c.yuv);
        ffp.batches.clear();
        if (c.bound)
            ffp.enable(0);
        else
            ffp.disable();
        gui.render(200, 100, 0, 0);
        ASSERT_EQ(ffp.batches.size(), 1u);
        EXPECT_EQ(ffp.batches[0].mode, c.mode);
        EXPECT_EQ(ffp.mode, c.bound ? 0 : -1);
    }
    gui.removeChild(sprite.get());
    sprite->setYUV(0);
    sprite->setVideoTime(0.05f);
    sprite->play();
    frame(*sprite);
    EXPECT_LE(rgbDifference(*sprite, 1), 4) << "the next frame decoded as RGB";
    sprite->setYUV(1);
    sprite->setVideoTime(0.09f);
    frame(*sprite);
    EXPECT_EQ(lumaDifferences(*sprite, 2), 0) << "and again as YUV";
}

// A file that does not open leaves an empty sprite, whose play only sets the flag; a frame time
// that is not a positive number keeps the video from playing, with the reason.
TEST_F(WidgetSpriteVideoTest, VideosThatCannotPlay) {
    WidgetSpriteVideo missing(&gui, media->path("missing.ogv").c_str());
    EXPECT_FALSE(missing.getImage().isLoaded());
    missing.play();
    EXPECT_TRUE(missing.isPlaying());
    frame(missing);
    EXPECT_EQ(log.texts("e").size(), 1u) << "the reader's own message";
    WidgetSpriteVideo::setLoader(nullptr);
    WidgetSpriteVideo unloaded(&gui, media->path("video.ogv").c_str());
    EXPECT_FALSE(unloaded.getImage().isLoaded()) << "no loader, no video";
    WidgetSpriteVideo::setLoader(&loadCounted);
    for (float bad : {0.0f, -0.04f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        log.clear();
        CountedVideo::frame_time = &bad;
        std::unique_ptr<WidgetSpriteVideo> sprite = open(1);
        const VideoCalls before = video_calls;
        sprite->setVideoTime(0.3f);
        sprite->play();
        EXPECT_TRUE(sprite->isStopped());
        EXPECT_EQ(log.texts("e"),
                  std::vector<std::string>{"WidgetSpriteVideo::play(): \"" +
                                           media->path("video.ogv") +
                                           "\" video has no positive frame time\n"});
        frame(*sprite);
        EXPECT_EQ(video_calls.seeks + video_calls.skips + video_calls.reads,
                  before.seeks + before.skips + before.reads);
    }
}

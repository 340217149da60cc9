// Fuzz target of the Theora video reader. The input's first byte chooses how frames are taken
// (YUV, RGB or skipped) and a time to seek to, the second seals the Ogg pages when odd
// (FuzzOgg.h); the rest is the file. A video that loads has a frame size that its reader
// accepts, and every frame stays inside its buffer.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzOgg.h"
#include "sound/VideoFile.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// More frames than any seed holds.
constexpr int FUZZ_VIDEO_FRAMES = 64;

int fuzz_video_frame(VideoFile &video, std::vector<unsigned char> &frame, int kind) {
    switch (kind % 3) {
    case 0:
        return video.readFrameYUV(frame.data());
    case 1:
        return video.readFrameRGB(frame.data());
    default:
        return video.skipFrame();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    unsigned char choice = input.byte();
    std::string bytes = fuzzOggFile(input);
    TempFile file(bytes.data(), bytes.size(), "ogv");
    std::unique_ptr<VideoFile> video(VideoFile::load(file.get()));
    if (!video)
        return 0;
    long long pixels = (long long)video->getWidth() * video->getHeight();
    FUZZ_CHECK(pixels > 0 && pixels <= (1LL << 24));
    FUZZ_CHECK(video->getFrameRate() > 0.0f && video->getFrameTime() > 0.0f);
    std::vector<unsigned char> frame(size_t(pixels) * 3);
    for (int i = 0; i < FUZZ_VIDEO_FRAMES; i++) {
        if (!fuzz_video_frame(*video, frame, choice + i))
            break;
    }
    video->seek(video->getFrameTime() * float(choice >> 2));
    for (int i = 0; i < 4; i++)
        fuzz_video_frame(*video, frame, choice + i);
    return 0;
}

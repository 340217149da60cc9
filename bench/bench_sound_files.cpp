// The sound and video readers next to the libraries that a player would use instead, on the
// same files in the same run: a 60-second stereo WAV and its Ogg Vorbis encoding read whole
// through SoundFile and through libsndfile's sf_readf_short, in blocks of a quarter second (what
// a stream refills); a 640 x 360 Theora video (4:2:0, 50 frames) decoded to RGB through
// VideoFileTheora and through libavformat, ffmpeg's own Theora decoder and libswscale; and a warm
// sample handle resolved next to a std::shared_ptr dereferenced. The files are made by sox,
// oggenc and ffmpeg at the first use and removed at exit.

#include "platform/EngineGlobals.h"
#include "sound/NULLSoundManager.h"
#include "sound/SoundFile.h"
#include "sound/VideoFile.h"

#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The read benchmarks open a file, read it to its end and close it inside the timed loop, so
// opening is part of each result. They get their paths from files(), which generates the media on
// its first call, ahead of the timing. Sound results are reported as bytes of decoded 16-bit
// samples and video results as frames, so the two sides of a pair compare directly. The last two
// benchmarks need no decoding in their loops and time one pointer access each.
constexpr int RATE = 44100;
constexpr int CHANNELS = 2;
// A quarter second of stereo 16-bit sound.
constexpr int BLOCK_FRAMES = RATE / 4;

// The process id in the folder name keeps two runs at the same time from writing, or removing,
// each other's files. The name ends in a slash because path() just appends to it.
struct BenchFiles {
    BenchFiles() : folder("/tmp/velorin_bench_sound_" + std::to_string(getpid()) + "/") {
        benchRunProgram({"mkdir", "-p", folder});
        benchRunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "music.wav", "synth",
                         "60", "pluck", "220", "sine", "300-900"},
                        folder.c_str());
        // Encodes the WAV made by the step before, so the order of the two matters; both run
        // inside the folder and use relative names.
        benchRunProgram({"oggenc", "-Q", "-o", "music.oga", "music.wav"}, folder.c_str());
        benchRunProgram({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                         "testsrc=size=640x360:rate=25", "-frames:v", "50", "-pix_fmt", "yuv420p",
                         "-c:v", "libtheora", "-q:v", "7", "video.ogv"},
                        folder.c_str());
    }
    ~BenchFiles() { benchRunProgram({"rm", "-rf", folder}); }
    std::string path(const char *name) const { return folder + name; }

    std::string folder;
};

// The local static is built once, on the first call, and its destructor removes the folder at
// normal exit. A run that selects none of the file benchmarks makes no files.
const BenchFiles &files() {
    static const BenchFiles made;
    return made;
}

void soundFileRead(benchmark::State &state, const char *name) {
    std::string path = files().path(name);
    // 11025 frames * 2 channels * 2 bytes = 44100 bytes a block.
    std::vector<char> block(BLOCK_FRAMES * CHANNELS * 2);
    long long bytes = 0;
    for (auto _ : state) {
        // Loaded anew in each iteration because the one before has read its file to the end.
        std::unique_ptr<SoundFile> file(SoundFile::load(path.c_str()));
        if (!file) {
            state.SkipWithError("the file does not load");
            return;
        }
        // read() answers in bytes, and 0 ends the loop.
        while (int read = file->read(block.data(), int(block.size())))
            bytes += read;
    }
    state.SetBytesProcessed(bytes);
}

void sndfileRead(benchmark::State &state, const char *name) {
    std::string path = files().path(name);
    std::vector<short> block(BLOCK_FRAMES * CHANNELS);
    long long bytes = 0;
    for (auto _ : state) {
        // libsndfile wants the format field zero when a file is opened for reading.
        SF_INFO info = {};
        SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError("libsndfile cannot open the file");
            return;
        }
        // The count is in frames, one short per channel, so a full block is 11025 * 2 * 2 = 44100
        // bytes, the same as in soundFileRead.
        while (sf_count_t frames = sf_readf_short(file, block.data(), BLOCK_FRAMES))
            bytes += frames * info.channels * 2;
        sf_close(file);
    }
    state.SetBytesProcessed(bytes);
}

void SoundFileWav60s(benchmark::State &state) {
    soundFileRead(state, "music.wav");
}
void SndfileWav60s(benchmark::State &state) {
    sndfileRead(state, "music.wav");
}
void SoundFileVorbis60s(benchmark::State &state) {
    soundFileRead(state, "music.oga");
}
void SndfileVorbis60s(benchmark::State &state) {
    sndfileRead(state, "music.oga");
}

// Frames to RGB, or only decoded (libtheora's share of the work).
void theoraFrames(benchmark::State &state, bool rgb) {
    std::string path = files().path("video.ogv");
    int frames = 0;
    for (auto _ : state) {
        std::unique_ptr<VideoFile> video(VideoFile::load(path.c_str()));
        if (!video) {
            state.SkipWithError("the video does not load");
            return;
        }
        // Sized after loading, since the dimensions come from the video: 640 * 360 * 3 = 691200
        // bytes. It is allocated in the decode-only case too, which keeps the set-up of both cases
        // equal.
        std::vector<unsigned char> pixels(size_t(video->getWidth()) * video->getHeight() * 3);
        while (rgb ? video->readFrameRGB(pixels.data()) : video->skipFrame())
            frames++;
    }
    state.SetItemsProcessed(frames);
}

void VideoFileTheoraRGB(benchmark::State &state) {
    theoraFrames(state, true);
}
void VideoFileTheoraDecodeOnly(benchmark::State &state) {
    theoraFrames(state, false);
}

// ffmpeg's way: demux, decode with its own Theora decoder, convert with libswscale.
struct FfmpegVideo {
    // Each early return leaves ok false, and the caller must test it before convertAll, which uses
    // the context, frame and packet without checks.
    explicit FfmpegVideo(const std::string &path) {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
            return;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0)
            return;
        context = avcodec_alloc_context3(codec);
        // Copies the stream's parameters, with the codec's header data, into the context; the
        // decoder needs them before it is opened.
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        // Keeps decoding on one thread; it has to be set before avcodec_open2 to take effect.
        context->thread_count = 1;
        if (avcodec_open2(context, codec, nullptr) < 0)
            return;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        ok = true;
    }
    // Also runs after a constructor that gave up halfway: the members start as null, and these
    // FFmpeg calls accept null.
    ~FfmpegVideo() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }

    // Converts every decoded frame; the number of frames.
    int convertAll(std::vector<unsigned char> &rgb) {
        int count = 0;
        // Packets of other streams are skipped, but every packet read is unreferenced, or its
        // buffer would leak at the next read.
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
                count += receive(rgb);
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the input is over, and the last receive() collects
        // the frames it still held. The decoder then takes no more packets, so an object converts
        // its video once.
        avcodec_send_packet(context, nullptr);
        return count + receive(rgb);
    }

    // One packet may yield no frame or several, so this takes frames until the decoder answers
    // with a negative code, which means that it wants more input, has ended or has failed.
    int receive(std::vector<unsigned char> &rgb) {
        int count = 0;
        while (avcodec_receive_frame(context, frame) >= 0) {
            // Returns the same scaler while the sizes and formats stay equal and otherwise
            // replaces it, so the result must be stored back. Source and target sizes match: only
            // the pixel format changes.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                          AVPixelFormat(frame->format), frame->width, frame->height,
                                          AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
            // Changes nothing after the first frame of a size, and the caller keeps the buffer
            // across iterations.
            rgb.resize(size_t(frame->width) * frame->height * 3);
            uint8_t *planes[1] = {rgb.data()};
            // Rows are packed without padding: 640 * 3 = 1920 bytes.
            int strides[1] = {frame->width * 3};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            count++;
        }
        return count;
    }

    AVFormatContext *format = nullptr;
    const AVCodec *codec = nullptr;
    AVCodecContext *context = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *scaler = nullptr;
    int stream = -1;
    bool ok = false;
};

void FfmpegTheoraRGB(benchmark::State &state) {
    std::string path = files().path("video.ogv");
    std::vector<unsigned char> rgb;
    int frames = 0;
    for (auto _ : state) {
        FfmpegVideo video(path);
        if (!video.ok) {
            state.SkipWithError("ffmpeg cannot open the video");
            return;
        }
        frames += video.convertAll(rgb);
    }
    state.SetItemsProcessed(frames);
}

// A handle resolved in this frame answers its cached sample.
void SoundSharedPtrWarm(benchmark::State &state) {
    NULLSoundManager manager;
    engine_globals.sound_manager = &manager;
    engine_globals.frame = 1;
    {
        // The inner block destroys the handle while the manager is still alive and still set in
        // the globals.
        SoundSharedPtr<SampleStatic> handle;
        manager.loadSampleStatic(handle, files().path("music.wav").c_str());
        // The first get() is made outside the loop, and the frame number does not change
        // afterwards, so the loop times the warm path alone.
        handle.get();
        for (auto _ : state) {
            benchmark::DoNotOptimize(handle.get());
            benchmark::ClobberMemory();
        }
    }
    // The manager is a local, so the global must not keep pointing to it after the return.
    engine_globals.sound_manager = nullptr;
}

void SharedPtrDereference(benchmark::State &state) {
    std::shared_ptr<int> pointer = std::make_shared<int>(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&*pointer);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(SoundFileWav60s)->Unit(benchmark::kMillisecond);
BENCHMARK(SndfileWav60s)->Unit(benchmark::kMillisecond);
BENCHMARK(SoundFileVorbis60s)->Unit(benchmark::kMillisecond);
BENCHMARK(SndfileVorbis60s)->Unit(benchmark::kMillisecond);
BENCHMARK(VideoFileTheoraRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(VideoFileTheoraDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(FfmpegTheoraRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(SoundSharedPtrWarm);
BENCHMARK(SharedPtrDereference);

BENCHMARK_MAIN();

/* VideoFileTheora: the reader of Ogg Theora video files, through libtheora's classic decoding
 * interface over libogg's sync and stream layers, reading the engine's File in blocks of 4096
 * bytes.
 *
 * The first stream of the file that starts with a Theora header is decoded; the others (a
 * Vorbis sound track) are skipped. Frames have the coded size of the stream (a multiple of 16
 * each way; the picture region lies inside it). Chroma is read at each pixel's place in the
 * decoder's chroma planes, so 4:2:0, 4:2:2 and 4:4:4 streams all give their right colours; the
 * RGB form converts with integer tables. A stream whose frames would exceed 2^24 pixels is
 * refused with the header message.
 *
 * seek does nothing for a target within two frame times of the current frame; otherwise it
 * restarts the decoding from the start of the file and skips frames up to the target.
 *
 * Rules of use: as for every VideoFile. After a failed seek the reader is at its end: every read
 * gives 0.
 */

#pragma once

#include "sound/VideoFile.h"

class File;

class VideoFileTheora : public VideoFile {
public:
    VideoFileTheora();
    ~VideoFileTheora() override;

    // Opens the file and reads the stream's headers; 0 with a logged reason.
    int load(const char *name);

    int getWidth() override;
    int getHeight() override;
    float getFrameRate() override { return frame_rate; }
    float getFrameTime() override { return frame_time; }
    int seek(float time) override;
    float getTime() override;
    int readFrameYUV(unsigned char *dest) override;
    int readFrameRGB(unsigned char *dest) override;
    int skipFrame() override;

    // The RGB form of one pixel, as readFrameRGB writes it.
    static void convertRGB(int y, int cb, int cr, unsigned char *rgb);

private:
    struct State;

    int init_theora();
    const char *find_stream();
    const char *read_headers();
    const char *start_decoder();
    int read_block();
    int next_packet();
    // The next frame decoded; 1 with no picture when the decoder refused its packet.
    int decode_frame(int &picture);
    void clear();
    void close_file();

    File *file = nullptr;
    State *state;
    float frame_rate = 0.0f;
    float frame_time = 0.0f;
};

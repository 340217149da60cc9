/* VideoFile: a decoder of video files into frames of 8-bit pixels. VideoFile::load picks the
 * reader by the name's extension: ".ogv" and ".OGV" are Ogg Theora (VideoFileTheora), the only
 * type. A video's sound track plays through a sound or ambient source naming the same file.
 *
 * A frame fills getWidth * getHeight pixels of 3 bytes, row after row from the top, with no
 * padding: Y, Cb, Cr per pixel (readFrameYUV) or R, G, B (readFrameRGB).
 *
 * Rules of use:
 * - The caller owns what load returns and deletes it.
 * - Frames come in order; seek restarts the decoding when it has to go back.
 */

#pragma once

class VideoFile {
public:
    VideoFile() = default;
    virtual ~VideoFile();
    VideoFile(const VideoFile &) = delete;
    VideoFile &operator=(const VideoFile &) = delete;

    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    // Frames per second, and seconds per frame.
    virtual float getFrameRate() = 0;
    virtual float getFrameTime() = 0;
    // Moves to the first frame at or after a time in seconds; 1 on success.
    virtual int seek(float time) = 0;
    // The time of the last decoded frame, as the decoder tells it from its granule position.
    virtual float getTime() = 0;
    // Decode the next frame into dest; 0 at the end of the file.
    virtual int readFrameYUV(unsigned char *dest) = 0;
    virtual int readFrameRGB(unsigned char *dest) = 0;
    // Decodes the next frame without output; 0 at the end of the file.
    virtual int skipFrame() = 0;

    // The reader of the file, or null (the reason is logged; a null name gives null quietly).
    static VideoFile *load(const char *name);
};

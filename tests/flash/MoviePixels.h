/* Frames of movies drawn by the player on the null back end, next to Ruffle's screenshots of
 * the same frames: PixelMovie keeps the batches a render sends to the fixed-function layer and
 * the images of the textures it made and writes them as a frame file (drawMovieFrame plays a
 * movie to the frame and writes it); comparePixelFrames has Ruffle take a screenshot of every
 * frame in one browser run and tests/support/ruffle_pixels.py compare each pair of pictures;
 * comparePicture compares a frame with a picture of another oracle.
 *
 * Rules of use: one PixelMovie at a time (it is the fixed-function layer while it lives); frames
 * are NAME.frame in the SwfFolder; call comparePixelFrames once per test with every frame (one
 * browser start). Movies trace "#end" when they are ready for the screenshot and draw no
 * strokes. Masks are kept as a back end's stencil would: the frame file says which batches
 * write a mask and which are tested against one. Textures keep the image they were made from
 * (a morph shape's reused gradient texture keeps its first ramp).
 */

#pragma once

#include "image/Image.h"
#include "render/core/NULLFlash.h"
#include "render/resources/Texture.h"
#include "tests/flash/ClipScripts.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

class PixelMovie : public NULLFlash {
public:
    ~PixelMovie() override { clear(); }

    Texture *create_texture(const Image &image) override {
        Texture *texture = NULLFlash::create_texture(image);
        TexturePixels &pixels = images[texture];
        pixels.width = image.getWidth();
        pixels.height = image.getHeight();
        pixels.rgba.clear();
        for (int y = 0; y < pixels.height; y++) {
            for (int x = 0; x < pixels.width; x++) {
                Image::Pixel p = image.get2D(x, y);
                for (int c = 0; c < 4; c++)
                    pixels.rgba.push_back(static_cast<char>(p.i[c]));
            }
        }
        return texture;
    }
    void bind_texture(Texture *texture) override { layer.bound = texture; }

    // Masks as the stencil of a back end: every mask of the frame has a reference of its own,
    // which its shapes write and its contents are tested against.
    void begin_mask() override { layer.reference = ++masks; }
    void end_mask() override { layer.stencil = 0; }
    void begin_mask_write() override { layer.stencil = layer.reference; }
    void begin_mask_test() override { layer.stencil = -layer.reference; }

    // Forgets the batches drawn so far.
    void clearBatches() {
        layer.batches.clear();
        layer.textures.clear();
        layer.stencils.clear();
        layer.stencil = 0;
        masks = 0;
    }

    // The batches since clearBatches as FILE (and FILE.ID.rgba for each texture they use).
    void writeFrame(const std::string &file) {
        std::ofstream out(file);
        out << "size " << getWidth() << " " << getHeight() << "\n";
        std::map<Texture *, int> ids;
        for (size_t i = 0; i < layer.batches.size(); i++) {
            Texture *texture = layer.textures[i];
            auto found = images.find(texture);
            if (texture == nullptr || found == images.end() || ids.count(texture))
                continue;
            int id = static_cast<int>(ids.size());
            ids[texture] = id;
            const TexturePixels &pixels = found->second;
            int clamp = (texture->getFlags() & Texture::CLAMP_X) != 0;
            out << "texture " << id << " " << pixels.width << " " << pixels.height << " " << clamp
                << "\n";
            std::ofstream(file + "." + std::to_string(id) + ".rgba", std::ios::binary)
                << pixels.rgba;
        }
        for (size_t i = 0; i < layer.batches.size(); i++) {
            const RecordingFfp::Batch &batch = layer.batches[i];
            if (batch.lines) {
                out << "lines\n";
                continue;
            }
            auto id = ids.find(layer.textures[i]);
            int stencil = layer.stencils[i];
            out << "batch " << (id == ids.end() ? -1 : id->second) << " "
                << batch.indices.size() / 3
                << (stencil > 0   ? " write " + std::to_string(stencil)
                    : stencil < 0 ? " test " + std::to_string(-stencil)
                                  : "")
                << "\n";
            for (size_t k = 0; k + 2 < batch.indices.size(); k += 3) {
                for (int corner = 0; corner < 3; corner++) {
                    const Ffp::Vertex &v = batch.vertices[batch.indices[k + corner]];
                    vec2 p = RecordingFfp::placed(batch, v);
                    out << p.x << " " << p.y;
                    for (int c = 0; c < 4; c++)
                        out << " " << v.texcoord[c];
                    for (int c = 0; c < 4; c++)
                        out << " " << int(v.color[c]);
                    out << (corner == 2 ? "\n" : " ");
                }
            }
        }
    }

private:
    // The layer, with the texture bound and the stencil state of each batch it was given (0
    // none, +N writing mask N, -N tested against mask N).
    class Layer : public RecordingFfp {
    public:
        void renderLines(const Vertex *v, int num_vertices, const unsigned short *i,
                         int num_indices) override {
            RecordingFfp::renderLines(v, num_vertices, i, num_indices);
            textures.push_back(bound);
            stencils.push_back(stencil);
        }
        void renderTriangles(const Vertex *v, int num_vertices, const unsigned short *i,
                             int num_indices) override {
            RecordingFfp::renderTriangles(v, num_vertices, i, num_indices);
            textures.push_back(bound);
            stencils.push_back(stencil);
        }
        Texture *bound = nullptr;
        std::vector<Texture *> textures;
        int reference = 0;
        int stencil = 0;
        std::vector<int> stencils;
    };
    struct TexturePixels {
        int width = 0, height = 0;
        std::string rgba;
    };

    Layer layer;
    int masks = 0;
    std::map<Texture *, TexturePixels> images;
};

/* Plays FILE of the folder for three frames with the pointer at (x, y) pixels, then three
 * more with it pressed when down, and writes the frame drawn next as NAME.frame: 0 when the
 * movie does not load.
 */
inline int drawMovieFrame(const SwfFolder &folder, const std::string &file, const std::string &name,
                          int x = 0, int y = 0, int down = 0) {
    PixelMovie movie;
    if (!movie.load(folder.path(file).c_str()))
        return 0;
    for (int frame = 0; frame < (down ? 6 : 3); frame++) {
        movie.render(x, y, frame >= 3);
        movie.update(1.0f / 12.0f);
    }
    movie.clearBatches();
    movie.render(x, y, down);
    movie.writeFrame(folder.path(name + ".frame"));
    return 1;
}

// Runs tests/support/ruffle_pixels.py on the list of frames (and Ruffle's answer, a file of
// the folder, when given): its lines by frame name, and "fail: " with its output for a frame it
// did not answer.
inline std::map<std::string, std::string> comparePictureList(const SwfFolder &folder,
                                                             const std::string &list,
                                                             const std::string &answer = "") {
    folder.write("frames.txt", list);
    std::vector<std::string> args = {"/usr/bin/python3", SwfFolder::support("ruffle_pixels.py"),
                                     "compare", folder.path("frames.txt")};
    if (!answer.empty())
        args.push_back(folder.path(answer));
    std::string output = folder.run(args);
    std::map<std::string, std::string> results;
    for (const std::string &line : clipLines(output)) {
        size_t space = line.find(' ');
        if (space != std::string::npos)
            results[line.substr(0, space)] = line.substr(space + 1);
    }
    for (const std::string &line : clipLines(list)) {
        std::string name = line.substr(0, line.find(' '));
        if (!results.count(name))
            results[name] = "fail: " + output;
    }
    return results;
}

/* A frame that Ruffle shows: the movie file, the events that lead to it (ruffle_oracle.py's,
 * comma-separated; by default a wait of 0.3 s), more JSON members of the movie (networking,
 * files), and the pixels Ruffle's picture is moved by before the comparison where the players
 * differ on purpose. A frame without a movie file goes on playing the movie of the frame
 * before: its events come after that frame's screenshot. The tolerances by pixel class: fuzz
 * for the interiors (levels of 255 per channel; ruffle_pixels.py's 4 % when negative), edges
 * the percentage of the edge ring's pixels that may differ beyond it (100: not compared).
 */
struct PixelFrame {
    std::string name;
    std::string movie;
    std::string events = "";
    std::string members = "";
    int dx = 0, dy = 0;
    int fuzz = -1;
    int edges = 100;
};

/* Ruffle's screenshot of every frame (NAME.png) at quality "low", at the given size, in one
 * run where the movies share a page; then the comparison of each with NAME.frame: "ok" or
 * "fail: where they differ", by name.
 */
inline std::map<std::string, std::string> comparePixelFrames(const SwfFolder &folder,
                                                             const std::vector<PixelFrame> &frames,
                                                             int width, int height) {
    std::string job = "{\"shared_page\": true, \"movies\": [";
    std::string list;
    int movies = 0;
    for (size_t i = 0; i < frames.size(); i++) {
        const PixelFrame &frame = frames[i];
        if (!frame.movie.empty()) {
            job += (movies++ ? "]}, " : "") + std::string("{\"file\": \"") +
                   folder.path(frame.movie) + "\", \"width\": " + std::to_string(width) +
                   ", \"height\": " + std::to_string(height) + ", \"quality\": \"low\", " +
                   (frame.members.empty() ? "" : frame.members + ", ") + "\"events\": [";
        } else {
            job += ", ";
        }
        job += (frame.events.empty() ? "{\"wait\": 0.3}" : frame.events) + ", {\"screenshot\": \"" +
               folder.path(frame.name + ".png") + "\"}";
        list += frame.name + " " + frame.name + ".frame " + frame.name +
                ".png dx=" + std::to_string(frame.dx) + " dy=" + std::to_string(frame.dy) +
                " movie=" + std::to_string(movies - 1) + " edges=" + std::to_string(frame.edges) +
                (frame.fuzz < 0 ? "" : " fuzz=" + std::to_string(frame.fuzz)) + "\n";
    }
    if (movies)
        job += "]}";
    job += "]}";
    std::string ruffle =
        folder.run({"/usr/bin/python3", SwfFolder::support("ruffle_oracle.py")}, job);
    folder.write("ruffle.json", ruffle);
    std::map<std::string, std::string> results = comparePictureList(folder, list, "ruffle.json");
    for (const PixelFrame &frame : frames) {
        if (!results.count(frame.name))
            results[frame.name] = "no comparison; Ruffle: " + ruffle;
    }
    return results;
}

// NAME.frame against a picture of the folder, with a tolerance of fuzz levels of 255 per
// channel: "ok" or "fail: where they differ".
inline std::string comparePicture(const SwfFolder &folder, const std::string &name,
                                  const std::string &picture, int fuzz) {
    std::map<std::string, std::string> results = comparePictureList(
        folder, name + " " + name + ".frame " + picture + " fuzz=" + std::to_string(fuzz) + "\n");
    return results.count(name) ? results[name] : "no comparison";
}

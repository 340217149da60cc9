/* FakeTexture: a texture without a graphics API for the render core's tests and benchmarks. It
 * reads back the images queued for it, one per read-back, reports whether it stores rows
 * top-down, and notes its release and deletion among the events it was given (if any).
 * KeptTexture also keeps the image it was made from or last given.
 */

#pragma once

#include "image/Image.h"
#include "render/resources/Texture.h"

#include <string>
#include <vector>

// What happened to the doubles, in order ("enable", "flush", "texture deleted", ...).
using Events = std::vector<std::string>;

class FakeTexture : public Texture {
public:
    explicit FakeTexture(Events *events = nullptr, const char *name = "texture")
        : events(events), name(name) {}
    ~FakeTexture() override { note("deleted"); }

    int create(const Image &, int) override { return 0; }
    int create2D(int, int, int, int) override { return 0; }
    int create3D(int, int, int, int, int) override { return 0; }
    int createCube(int, int, int, int) override { return 0; }
    int create2DArray(int, int, int, int, int) override { return 0; }
    int load(const char *, int) override { return 0; }
    int setImage(const Image &) override { return 0; }
    // The next read-back: the front image of the queue; an empty image, or an empty queue, is
    // a read-back that fails.
    int getImage(Image &image) override {
        if (readbacks.empty())
            return 0;
        Image next = readbacks.front();
        readbacks.erase(readbacks.begin());
        if (!next.isLoaded())
            return 0;
        image = next;
        return 1;
    }
    void clear() override {}
    void destroy() override { note("destroyed"); }
    void setFlags(int) override {}
    void setLod(int) override {}
    void copy2D(int, int, int, int, int, int) override {}
    void copyCube(int, int, int, int, int, int, int) override {}
    int isFlipped() const override { return flipped; }

    std::vector<Image> readbacks;
    int flipped = 0;

private:
    void note(const char *what) {
        if (events)
            events->push_back(name + " " + what);
    }

    Events *events;
    std::string name;
};

// A texture that keeps the image and flags it was made from and counts the updates.
class KeptTexture : public FakeTexture {
public:
    KeptTexture(Events *events = nullptr, const std::string &name = "texture", int size_x = 0,
                int size_y = 0)
        : FakeTexture(events, name.c_str()) {
        width = size_x;
        height = size_y;
    }
    explicit KeptTexture(const Image &made, Events *events = nullptr,
                         const std::string &name = "texture")
        : FakeTexture(events, name.c_str()) {
        keep(made, 0);
    }

    int create(const Image &made, int made_flags) override {
        keep(made, made_flags);
        return 1;
    }
    int setImage(const Image &made) override {
        image = made;
        updates++;
        return 1;
    }

    Image image;
    int updates = 0;

private:
    void keep(const Image &made, int made_flags) {
        image = made;
        flags = made_flags;
        width = made.getWidth();
        height = made.getHeight();
    }
};

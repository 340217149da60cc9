/* A texture of the OpenGL back end that holds a target, a name and flags and does nothing else:
 * for binding tests. It records each setFlags it is given.
 */

#pragma once

#include "render/gl/GLTexture.h"

#include <vector>

class GLFakeTexture : public GLTexture {
public:
    GLFakeTexture(unsigned int target_, unsigned int name, int flags_ = 0, int format_ = 0) {
        target = target_;
        texture = name;
        flags = flags_;
        format = format_;
    }
    // The name is made up: the driver never saw it, so nothing is deleted.
    ~GLFakeTexture() override { texture = 0; }

    int create(const Image &, int) override { return 0; }
    int create2D(int, int, int, int) override { return 0; }
    int create3D(int, int, int, int, int) override { return 0; }
    int createCube(int, int, int, int) override { return 0; }
    int create2DArray(int, int, int, int, int) override { return 0; }
    int load(const char *, int) override { return 0; }
    int setImage(const Image &) override { return 0; }
    int getImage(Image &) override { return 0; }
    void clear() override {}
    void destroy() override {}
    void setFlags(int value) override {
        flags = value;
        set_flags.push_back(value);
    }
    void setLod(int) override {}
    void copy2D(int, int, int, int, int, int) override {}
    void copyCube(int, int, int, int, int, int, int) override {}
    int isFlipped() const override { return 0; }

    std::vector<int> set_flags;
};

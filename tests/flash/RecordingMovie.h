/* A movie and characters that record what the player asks of them, for the tests of the
 * passes: the renderer's calls (masks, fonts, textures) and every character's update, advance,
 * render, hit test and bounds, in one list of events.
 *
 * Rules of use: load a movie whose frames place character ids that the file does not define
 * (the tag loop skips what it does not build), then give those ids recording characters with
 * RecordingCharacter(movie, id, bounds); the dictionary owns them.
 */

#pragma once

#include "flash/Flash.h"
#include "flash/FlashCharacter.h"
#include "flash/FlashInstance.h"

#include <string>
#include <vector>

class RecordingMovie : public Flash {
public:
    RecordingMovie() = default;
    explicit RecordingMovie(std::vector<std::string> *events) : events(events) {}
    ~RecordingMovie() override { clear(); }

    Flash *create() override { return new RecordingMovie(events); }
    Font *create_font(const char *name) override {
        record(std::string("font ") + name);
        return nullptr;
    }
    Texture *create_texture(const Image &) override { return nullptr; }
    void bind_texture(Texture *) override {}
    void begin_mask() override { record("begin mask"); }
    void end_mask() override { record("end mask"); }
    void begin_mask_write() override { record("mask write"); }
    void begin_mask_test() override { record("mask test"); }

    void record(const std::string &event) {
        if (events)
            events->push_back(event);
    }

    std::vector<std::string> *events = nullptr;
};

class RecordingCharacter : public FlashCharacter {
public:
    RecordingCharacter(RecordingMovie *movie, int id, const FlashRect &bounds = FlashRect())
        : FlashCharacter(TYPE_SHAPE, movie, id), recorder(movie), rect(bounds) {}

    void update(Vector<int> &path, FlashInstance *instance) override {
        record("update", path, instance);
    }
    void advance(Vector<int> &path, FlashInstance *instance, float step) override {
        record("advance " + std::to_string(step), path, instance);
    }
    void render(Vector<int> &path, FlashInstance *instance, const FlashRect &) override {
        record("render", path, instance);
    }
    int hitTest(FlashInstance *instance, int x, int y) override {
        FlashRect bounds;
        getBounds(bounds, instance);
        return bounds.inside(x, y);
    }
    void getBounds(FlashRect &bounds, FlashInstance *instance) override {
        bounds = rect;
        bounds.transform(instance->matrix.getMat4());
    }

private:
    void record(const std::string &what, const Vector<int> &path, FlashInstance *instance) {
        recorder->record(what + " " + std::to_string(getID()) + " depth " +
                         std::to_string(instance->depth) + " path " + std::to_string(path.size()));
    }

    RecordingMovie *recorder;
    FlashRect rect;
};

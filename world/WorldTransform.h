/* WorldTransform: a node that moves along a keyframed path of its own (node type 16).
 *
 * The node owns a spline read from a file and, while playing, advances its time by speed x
 * frame time in its flush and takes the spline's transform at that time as its local transform
 * (or only the position, with orientation off), so that everything below it moves along. At
 * either end it wraps round with loop on; without loop it stops there. The radius gives the
 * node its bounds for picking and drawing.
 *
 * Its element adds "spline" (the file name, always written and required), "radius" (when not
 * 1), "orientation" (only "0"), "loop" (only "1"), "time" (when not 0), "speed" (when not 1)
 * and "playing" (only "1"); the spline's frames are never written, only its file name. The
 * saved state adds the name, radius, orientation, loop, time, speed and playing before the base
 * record; restoring reads the spline from the file again.
 *
 * Rules of use:
 * - setTime moves the node at the next pass (when playing), setFrame at once.
 * - A spline with fewer than two frames never moves the node by itself; one whose last frame
 *   is at time 0 (or earlier) keeps the node at its first frame while it plays.
 * - Files and saved states are checked: a radius, time or speed that is not finite fails the
 *   load.
 */

#pragma once

#include "corelib/String.h"
#include "math/Quat.h"
#include "render/resources/Spline.h"
#include "world/Node.h"
#include "world/NodeRadius.h"

class WorldTransform : public Node {
public:
    WorldTransform();
    // The spline is read from that file.
    explicit WorldTransform(const char *name);
    ~WorldTransform() override;

    // Only stores the name: loadWorld and restoreState read the spline from it.
    void setSplineName(const char *name) { spline_name = name; }
    const char *getSplineName() const { return spline_name.get(); }
    // The spline's own load and save; the stored name stays.
    int load(const char *name) { return spline.load(name); }
    int save(const char *name) const { return spline.save(name); }

    void setRadius(float radius);
    float getRadius() const { return bounds.radius; }
    void setOrientation(int orientation) { this->orientation = orientation != 0; }
    int getOrientation() const { return orientation; }
    void setLoop(int loop) { this->loop = loop != 0; }
    int getLoop() const { return loop; }
    void setSpeed(float speed) { this->speed = speed; }
    float getSpeed() const { return speed; }
    void setTime(float time) { this->time = time; }
    float getTime() const { return time; }
    // The spline's time as a frame to move to: these hide the node's frame stamp, which the
    // world reaches through Node.
    void setFrame(float time);
    float getFrame() const { return time; }

    void play();
    void stop() { playing = 0; }
    int isPlaying() const { return playing; }
    int isStopped() const { return !playing; }

    // The spline, the time-based queries with the node's loop flag.
    vec3 getPosition(float t) const { return spline.getPosition(t, loop); }
    quat getRotation(float t) const { return spline.getRotation(t, loop); }
    vec3 getScale(float t) const { return spline.getScale(t, loop); }
    mat4 getTransform(float t) const { return spline.getTransform(t, loop); }
    vec3 getLinearVelocity(float t) const { return spline.getLinearVelocity(t, loop); }
    vec3 getAngularVelocity(float t) const { return spline.getAngularVelocity(t, loop); }
    using Node::getAngularVelocity;
    using Node::getLinearVelocity;
    using Node::getTransform;

    int addFrame() { return spline.addFrame(); }
    void removeFrame(int num) { spline.removeFrame(num); }
    void setNumFrames(int num) { spline.setNumFrames(num); }
    int getNumFrames() const { return spline.getNumFrames(); }
    void setFrameTime(int num, float t) { spline.setFrameTime(num, t); }
    float getFrameTime(int num) const { return spline.getFrameTime(num); }
    void setFramePosition(int num, const vec3 &p) { spline.setFramePosition(num, p); }
    const vec3 &getFramePosition(int num) const { return spline.getFramePosition(num); }
    void setFrameRotation(int num, const quat &r) { spline.setFrameRotation(num, r); }
    const quat &getFrameRotation(int num) const { return spline.getFrameRotation(num); }
    void setFrameScale(int num, const vec3 &s) { spline.setFrameScale(num, s); }
    const vec3 &getFrameScale(int num) const { return spline.getFrameScale(num); }
    void setFrameTransform(int num, const mat4 &m) { spline.setFrameTransform(num, m); }
    mat4 getFrameTransform(int num) const { return spline.getFrameTransform(num); }
    int getClosestFrame(const vec3 &point) { return spline.getClosestFrame(point); }
    float getClosestTime(const vec3 &point) { return spline.getClosestTime(point); }

    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override { return bounds.bound_box; }
    const BoundSphere &getBoundSphere() const override { return bounds.bound_sphere; }

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    void advance(float ifps);

    String spline_name;
    Spline spline;
    NodeRadius bounds;
    int orientation = 1;
    int loop = 0;
    int playing = 0;
    float time = 0.0f;
    float speed = 1.0f;
};

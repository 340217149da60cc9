/* StepHost: a physics host of one processor with a camera at the origin, a fixed frame time and
 * the world's flush updating the spatial index, installed while it lives. With the frame time
 * of the physics' step, each update of the physics takes one step.
 *
 * Rules of use: one at a time, main thread only; the world's spatial index exists while the
 * physics steps.
 */

#pragma once

#include "physics/PhysicsHost.h"
#include "world/WorldSpatial.h"

class StepHost : public PhysicsHost {
public:
    explicit StepHost(float frame_time) : frame_time(frame_time) { PhysicsHost::set(this); }
    ~StepHost() override { PhysicsHost::set(nullptr); }
    StepHost(const StepHost &) = delete;
    StepHost &operator=(const StepHost &) = delete;

    int getCameraPosition(vec3 &position) const override {
        position = vec3(0.0f);
        return 1;
    }
    float getFrameTime() const override { return frame_time; }
    int getNumCPUs() const override { return 1; }
    void flushWorld() override { WorldSpatial::get()->update(); }

private:
    float frame_time;
};

/* VisualizerOff: switches the debug visualizer off for the views a frame renders on the side
 * (an image, a single node, a reflection) and puts its state back when it goes out of scope.
 *
 * Rules of use: main thread only; constructed with 0 it does nothing, and without a visualizer
 * it does nothing either.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

class VisualizerOff {
public:
    explicit VisualizerOff(int off) : visualizer(off ? engine_globals.visualizer : nullptr) {
        if (visualizer != nullptr) {
            enabled = visualizer->isEnabled();
            visualizer->setEnabled(0);
        }
    }
    ~VisualizerOff() {
        if (visualizer != nullptr)
            visualizer->setEnabled(enabled);
    }
    VisualizerOff(const VisualizerOff &) = delete;
    VisualizerOff &operator=(const VisualizerOff &) = delete;

private:
    Visualizer *visualizer;
    int enabled = 0;
};

/* Files the clutter tests stand their copies on or thin them with, written into a folder of
 * the test's own: a terrain ramp and masks made by Pillow.
 */

#pragma once

#include "render/resources/Terrain.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// "ramp.terrain": a terrain rising at 45 degrees for x below 4 and flat at height 4 beyond.
inline std::string clutterRampTerrain(const std::string &folder) {
    Terrain terrain(513, 513, 1.0f, 100.0f);
    for (int y = 0; y < 513; y++) {
        for (int x = 0; x < 513; x++)
            terrain.setHeight(x, y, float(std::min(x, 4)));
    }
    std::string path = folder + "ramp.terrain";
    EXPECT_EQ(terrain.save(path.c_str()), 1);
    return path;
}

// A mask image file of the Pillow mode, 8 x 8 of one value.
inline std::string clutterPillowMask(const std::string &folder, const char *name, const char *mode,
                                     int value) {
    std::string path = folder + name;
    std::string script = "from PIL import Image\nimport sys\nImage.new(sys.argv[1], (8, 8), " +
                         std::to_string(value) + ").save(sys.argv[2])\n";
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", script, mode, path});
    EXPECT_EQ(python.status, 0) << python.output;
    return path;
}

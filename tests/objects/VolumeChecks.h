/* Checks the volume objects' tests share: a volume keeps its values through a saved state and
 * refuses every cut record with an error; a file or state with a bad vector is refused with an
 * error and changes nothing.
 */

#pragma once

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// setup gives a volume its values, check expects them of the restored one.
template <class Volume, class Setup, class Check>
void volumeStateCheck(LogRecorder &log, Setup setup, Check check) {
    Buffer buffer;
    {
        Volume volume;
        setup(volume);
        ASSERT_EQ(volume.saveState(buffer), 1);
    }
    const size_t bytes = buffer.getSize();
    for (size_t size : {size_t(0), size_t(8), bytes - 1, bytes}) {
        SCOPED_TRACE(size);
        log.clear();
        Buffer part;
        part.write(buffer.getData(), 1, size);
        part.seekSet(0);
        Volume restored;
        EXPECT_EQ(restored.restoreState(part), size == bytes);
        if (size == bytes) {
            check(restored);
        } else {
            EXPECT_NE(log.errors, "");
        }
    }
}

// key: the element child that holds the vector, get: the volume's vector.
template <class Volume, class Get>
void volumeBadVectorCheck(LogRecorder &log, const char *key, Get get) {
    for (const char *text : {"1 2", "4", ""}) {
        SCOPED_TRACE(text);
        log.clear();
        Xml xml("node");
        xml.addChild(key)->setData(text);
        Volume volume(vec3(5.0f));
        EXPECT_EQ(volume.loadWorld(&xml), 0);
        EXPECT_NE(log.errors, "");
        EXPECT_EQ(get(volume).x, 5.0f);
    }
    for (float bad :
         {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        Buffer buffer;
        const float values[3] = {1.0f, bad, 1.0f};
        buffer.writeFloatArray(values, 3);
        buffer.seekSet(0);
        log.clear();
        Volume volume;
        EXPECT_EQ(volume.restoreState(buffer), 0);
        EXPECT_NE(log.errors, "");
    }
}

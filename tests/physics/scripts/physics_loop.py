"""The fixed-step loop of the physics update in float32, as the oracle of its step counts and of
the time it leaves.

Each input line is one case: ifps scale enabled cost time then the frame times. The clock moves
only by cost microseconds at the start of each step, so the loop's budget reading after step k of
an update is k * cost. For every frame the script prints the number of steps taken and the bits
of the time left (a float32, as hex).
"""
import struct
import sys

import numpy as np

f32 = np.float32
BUDGET = f32(0.04)


def bits(value):
    return struct.unpack("<I", struct.pack("<f", float(value)))[0]


def update(time, frame_time, ifps, scale, enabled, cost):
    if enabled:
        time = f32(time + f32(f32(frame_time) * scale))
    steps = 0
    if time < ifps:
        return steps, time
    while True:
        steps += 1
        time = f32(time - ifps)
        if time < ifps:
            break
        if f32(steps * cost) * f32(1e-6) > BUDGET:
            time = np.fmod(time, ifps, dtype=np.float32)
            break
    return steps, time


for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    ifps, scale = f32(fields[0]), f32(fields[1])
    enabled, cost = int(fields[2]), int(fields[3])
    time = f32(fields[4])
    out = []
    for frame_time in fields[5:]:
        steps, time = update(time, frame_time, ifps, scale, enabled, cost)
        out.append("%d %08x" % (steps, bits(time)))
    print(" ".join(out))

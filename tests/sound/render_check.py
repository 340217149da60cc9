#!/usr/bin/python3
"""Compares a render of a sound back end (OpenAL's loopback device, FAudio's mixer) with the
decoded sound file it played.

Usage: render_check.py RENDER REFERENCE CHANNELS [RATE]

RENDER is interleaved stereo float32, REFERENCE interleaved 16-bit signed PCM of CHANNELS
channels (1 or 2; a mono reference is compared with the render's left channel). Prints one
"name value" line each: the lag of the cross-correlation peak in frames, the longest run of
silence in milliseconds (at RATE frames a second, 44100 when not given), and the largest
difference of the aligned samples after the render's gain is taken out.
"""
import sys

import numpy as np

render = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 2)
channels = int(sys.argv[3])
rate = float(sys.argv[4]) if len(sys.argv) > 4 else 44100.0
reference = np.fromfile(sys.argv[2], dtype="<i2").reshape(-1, channels) / 32768.0
count = min(len(render), len(reference))
ours = render[:count, :channels]
theirs = reference[:count]

# Peak of the cross-correlation over all lags (FFT of the zero-padded signals).
size = 1 << int(np.ceil(np.log2(2 * count)))
spectrum = np.fft.rfft(ours[:, 0], size) * np.conj(np.fft.rfft(theirs[:, 0], size))
correlation = np.fft.irfft(spectrum, size)
lag = int(np.argmax(correlation))
if lag > size // 2:
    lag -= size

# Silence: every channel of the render below -80 dBFS.
quiet = np.all(np.abs(render) < 1e-4, axis=1)
longest = run = 0
for q in quiet:
    run = run + 1 if q else 0
    longest = max(longest, run)

gain = np.dot(ours[:, 0], theirs[:, 0]) / max(np.dot(theirs[:, 0], theirs[:, 0]), 1e-12)
difference = float(np.max(np.abs(ours - gain * theirs))) if count else 0.0
print(f"lag {lag}")
print(f"silence_ms {longest * 1000.0 / rate:.3f}")
print(f"gain {gain:.6f}")
print(f"difference {difference:.6f}")

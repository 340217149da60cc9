#!/usr/bin/python3
"""Measures renders of a sound back end: interleaved float32, stereo at 44100 Hz (OpenAL's
loopback device) unless the options say otherwise.

Usage:
  field_check.py [--rate RATE] [--channels CHANNELS] tones RENDER START:COUNT...
      one line per window of COUNT frames from frame START: the amplitude of each channel (RMS
      times the square root of 2, the peak of a sine) and the frequency of the strongest
      component of their sum (Hann-windowed FFT, parabolic interpolation).
  field_check.py [--rate RATE] [--channels CHANNELS] decay RENDER START COUNT
      the reverberation time of the tail from frame START: Schroeder's backward integral of
      the energy of both channels, a least-squares line through its -5 to -25 dB part (T20),
      extrapolated to -60 dB; "none" when the tail never reaches -25 dB below its start.
"""
import sys

import numpy as np

RATE = 44100.0
CHANNELS = 2


def tones(render, windows):
    for window in windows:
        start, count = (int(v) for v in window.split(":"))
        part = render[start:start + count]
        amplitude = np.sqrt(2.0 * np.mean(part.astype(np.float64) ** 2, axis=0))
        mono = part.sum(axis=1) * np.hanning(len(part))
        spectrum = np.abs(np.fft.rfft(mono, 8 * len(part)))
        peak = int(np.argmax(spectrum[1:-1])) + 1
        a, b, c = np.log(spectrum[peak - 1:peak + 2] + 1e-30)
        shift = 0.5 * (a - c) / (a - 2.0 * b + c)
        frequency = (peak + shift) * RATE / (8 * len(part))
        print(" ".join(f"{value:.6f}" for value in amplitude) + f" {frequency:.3f}")


def decay(render, start, count):
    energy = (render[start:start + count].astype(np.float64) ** 2).sum(axis=1)
    schroeder = np.cumsum(energy[::-1])[::-1]
    if schroeder[0] <= 0.0:
        print("none")
        return
    level = 10.0 * np.log10(np.maximum(schroeder / schroeder[0], 1e-30))
    span = np.where((level <= -5.0) & (level >= -25.0))[0]
    if len(span) < 2 or level[-1] > -25.0:
        print("none")
        return
    seconds = span / RATE
    slope = np.polyfit(seconds, level[span], 1)[0]
    print(f"{-60.0 / slope:.4f}")


def main():
    global RATE, CHANNELS
    args = sys.argv[1:]
    while args[0].startswith("--"):
        if args[0] == "--rate":
            RATE = float(args[1])
        else:
            CHANNELS = int(args[1])
        args = args[2:]
    render = np.fromfile(args[1], dtype="<f4").reshape(-1, CHANNELS)
    if args[0] == "tones":
        tones(render, args[2:])
    else:
        decay(render, int(args[2]), int(args[3]))


main()

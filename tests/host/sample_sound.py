#!/usr/bin/python3
"""What numpy hears in a recording of the sample world (a stereo wave file of 16-bit or float
samples, as OpenAL Soft's wave-file driver writes them).

    sample_sound.py FILE

Prints four numbers: the RMS of the whole recording (full scale 1), the strongest frequency of
its spectrum in Hz, and the pan of its first and of its last fifth: (R - L) / (R + L) of the
channels' energies, -1 all left, 1 all right. Silence at the ends (the device starts before the
world and stops after it) is left out: the fifths are those of the part between the first and
the last sample above 1/1000 of full scale.
"""
import struct
import sys

import numpy

# The wave format tags: integer samples, float samples, and the extensible header whose
# sub-format names one of the two.
PCM, FLOAT, EXTENSIBLE = 1, 3, 0xFFFE


def read_wave(path):
    """The samples as floats of full scale 1, frames by channels, and the rate."""
    data = open(path, "rb").read()
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == EXTENSIBLE:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif kind == b"data":
            samples = body
        at += 8 + size + (size & 1)
    tag, channels, rate, bits = fmt
    if tag == FLOAT:
        values = numpy.frombuffer(samples[:len(samples) // 4 * 4], "<f4").astype(numpy.float64)
    else:
        values = numpy.frombuffer(samples[:len(samples) // 2 * 2], "<i2") / 32768.0
    return values[:len(values) // channels * channels].reshape(-1, channels), rate


def main():
    frames, rate = read_wave(sys.argv[1])
    loud = numpy.nonzero(numpy.abs(frames).max(axis=1) > 1e-3)[0]
    if len(loud) == 0:
        print("0 0 0 0")
        return
    frames = frames[loud[0]:loud[-1] + 1]
    rms = numpy.sqrt(numpy.mean(frames ** 2))
    mono = frames.mean(axis=1)
    spectrum = numpy.abs(numpy.fft.rfft(mono * numpy.hanning(len(mono))))
    strongest = numpy.fft.rfftfreq(len(mono), 1.0 / rate)[numpy.argmax(spectrum[1:]) + 1]
    fifth = max(1, len(frames) // 5)

    def pan(part):
        energy = (part ** 2).sum(axis=0)
        return (energy[1] - energy[0]) / max(energy[0] + energy[1], 1e-30)

    print("%.6f %.3f %.4f %.4f" % (rms, strongest, pan(frames[:fifth]), pan(frames[-fifth:])))


if __name__ == "__main__":
    main()

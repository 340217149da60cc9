/* A sound file that sox makes for a benchmark, in a folder of the benchmark's own.
 *
 * Rules of use: make one BenchSoundFile per program, as a static: the folder goes at exit.
 */

#pragma once

#include "bench/BenchProcess.h"

#include <unistd.h>

#include <string>
#include <vector>

// "tone.wav" of 16-bit samples at 44100 Hz: sox's "synth" with the given channel count and
// arguments.
class BenchSoundFile {
public:
    BenchSoundFile(const std::string &name, const char *channels,
                   const std::vector<std::string> &synth)
        : folder("/tmp/velorin_bench_" + name + "_" + std::to_string(getpid()) + "/") {
        benchRunProgram({"mkdir", "-p", folder});
        std::vector<std::string> args = {"sox",    "-n", "-r", "44100",    "-c",
                                         channels, "-b", "16", "tone.wav", "synth"};
        args.insert(args.end(), synth.begin(), synth.end());
        benchRunProgram(args, folder.c_str());
    }
    ~BenchSoundFile() { benchRunProgram({"rm", "-rf", folder}); }
    BenchSoundFile(const BenchSoundFile &) = delete;
    BenchSoundFile &operator=(const BenchSoundFile &) = delete;

    std::string path() const { return folder + "tone.wav"; }

private:
    std::string folder;
};

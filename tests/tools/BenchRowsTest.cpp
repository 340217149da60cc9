// tools/bench-rows over two stand-in builds: each bench program is a shell script that lists its
// benchmarks, records how it was started (arguments, the cores it may run on) and writes the
// JSON of its next run, prepared by the test. The table's medians, ratios and verdicts are
// checked against figures chosen so that a median of three differs from every single run.

#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Runs tools/bench-rows as a child process and checks its output, its exit status and the traces
// that its runs leave. SetUp builds a throwaway folder with a git source tree, two build folders
// and the row list; programs() then installs this script under each bench name, and benchRows()
// starts the tool on both builds. The script and the tests meet only through files in the
// program's .d folder: names and run-N.json go in, runs and calls come out. A listing request
// exits before the counter and the log, so calls() counts measuring runs alone.
const char *const STAND_IN_BENCH =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")/$(basename \"$0\").d\n"
    "for argument; do\n"
    "  case $argument in\n"
    "  --benchmark_list_tests) cat \"$dir/names\"; exit 0 ;;\n"
    "  --benchmark_out=*) out=${argument#--benchmark_out=} ;;\n"
    "  esac\n"
    "done\n"
    "run=$(( $(cat \"$dir/runs\" 2>/dev/null || echo 0) + 1 ))\n"
    "echo $run > \"$dir/runs\"\n"
    "echo \"$* cores $(grep Cpus_allowed_list /proc/self/status | cut -f2)\" >> \"$dir/calls\"\n"
    "cp \"$dir/run-$run.json\" \"$out\"\n";

// Rows C and D share a program and both benchmarks but differ in measure and aim, so one set of
// runs has to serve two table lines. The last column of B, a dash, declares that the before build
// lacks its benchmarks; without it a missing name is an error, as the refusal cases check.
const char *const STAND_IN_ROWS =
    "# label | what | program | how | ours | peer | peer's name | measure | aim | quality | before\n"
    "A | a rate | bench_pair | p | Ours/0 | Peer/0 | the peer | rate | <= 2 | rmse |\n"
    "B | new in the after build | bench_pair | p | New | NewPeer | new peer | cpu | <= 1.5 | | -\n"
    "C | threads | bench_threads | u | Many/real_time | One/real_time | one thread | real "
    "| speed-up >= 4 | |\n"
    "D | a call | bench_threads | u | Many/real_time | One/real_time | one thread | per_call real "
    "| <= 2 us | |\n";

// One median of a benchmark's run: its name and the JSON fields after the name.
struct BenchRowsMedian {
    std::string name, fields;
};

// Lays the medians out as Google Benchmark's JSON for aggregates: Ours/0 becomes the name
// Ours/0_median with the run_name Ours/0. The fields are pasted in as they are, so the caller must
// pass valid JSON members with no comma at either end.
std::string benchRowsJson(const std::vector<BenchRowsMedian> &medians) {
    std::string text = "{\"context\": {}, \"benchmarks\": [";
    for (size_t i = 0; i < medians.size(); i++)
        text += std::string(i ? ", " : "") + "{\"name\": \"" + medians[i].name +
                "_median\", \"run_name\": \"" + medians[i].name +
                "\", \"run_type\": \"aggregate\", \"aggregate_name\": \"median\", " +
                medians[i].fields + "}";
    return text + "]}";
}

// Takes both times in the given unit. The callers make the CPU and the real time differ, so a row
// that reads the wrong clock shows another figure: New has 3.0 ms of CPU at the median but 9.0 ms
// real.
std::string benchRowsTime(const char *unit, double cpu, double real) {
    return "\"time_unit\": \"" + std::string(unit) + "\", \"cpu_time\": " + std::to_string(cpu) +
           ", \"real_time\": " + std::to_string(real);
}

class BenchRows : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. The closing slash
        // matters, since paths are made by plain concatenation.
        folder = testing::TempDir() + "velorin_bench_rows_" + std::to_string(getpid()) + "/";
        // A leftover runs file would make the script count on from an old number and ask for a
        // run-N.json that was not prepared, and old calls would add to the counts.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "source");
        runProgram({"git", "init", "-q", folder + "source"});
        // The commit gives HEAD something to name. The identity is passed on the command line so
        // that the test does not depend on the user's git configuration, and --allow-empty is
        // needed because the tree has no files.
        runProgram({"git", "-C", folder + "source", "-c", "user.name=t", "-c", "user.email=t@t",
                    "commit", "-q", "--allow-empty", "-m", "stand-in"});
        // The cut to ten characters also drops the newline that git prints, so the hash can be
        // looked for between backquotes in the report.
        commit = runProgram({"git", "-C", folder + "source", "rev-parse", "--short=10", "HEAD"})
                     .output.substr(0, 10);
        for (const char *build : {"before", "after"}) {
            std::filesystem::create_directories(folder + build + "/bench");
            std::ofstream(folder + build + "/CMakeCache.txt")
                << "CMAKE_HOME_DIRECTORY:INTERNAL=" << folder << "source\n";
        }
        std::ofstream(folder + "rows.txt") << STAND_IN_ROWS;
        cpu_set_t allowed;
        // Picks the lowest core that this process may use, because core 0 can be outside its set:
        // with cores 2-5 allowed, core ends as 2.
        sched_getaffinity(0, sizeof(allowed), &allowed);
        while (!CPU_ISSET(core, &allowed))
            core++;
        // Read from the same /proc line as the script logs, so the two texts can be compared.
        // Unlike the script's entry, this one keeps its trailing newline, which the comparison has
        // to cut.
        all_cores = "cores " + runProgram({"sh", "-c", "grep Cpus_allowed_list /proc/self/status "
                                                       "| cut -f2"}).output;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A stand-in program of a build, its benchmarks' names and one JSON text per run.
    void program(const std::string &build, const std::string &name, const std::string &names,
                 const std::vector<std::string> &runs) {
        std::string path = folder + build + "/bench/" + name;
        std::ofstream(path) << STAND_IN_BENCH;
        // A file made by ofstream is not executable, and the tool has to start this one as a
        // program.
        chmod(path.c_str(), 0755);
        std::filesystem::create_directories(path + ".d");
        std::ofstream(path + ".d/names") << names;
        // Numbered from 1, as the script counts: with no runs file yet it takes 0 + 1 and copies
        // run-1.json. A run beyond the prepared ones finds no file, and its cp fails.
        for (size_t i = 0; i < runs.size(); i++)
            std::ofstream(path + ".d/run-" + std::to_string(i + 1) + ".json") << runs[i];
    }

    // Every build and program of the list, the before build lacking B's benchmarks.
    void programs() {
        std::vector<std::string> before_pair, after_pair, before_threads, after_threads;
        // The median is 2e6 bytes per second, shown as 1.91 after division by 1048576. Against the
        // peer's 8e6 the ratio is 4.00; the after build's steady 4e6 gives 3.81 and 2.00, which
        // just meets the aim of 2.
        for (double rate : {1e6, 3e6, 2e6})
            before_pair.push_back(benchRowsJson(
                {{"Ours/0", "\"bytes_per_second\": " + std::to_string(rate) + ", \"rmse\": 1.5"},
                 {"Peer/0", "\"bytes_per_second\": 8e6, \"rmse\": 2.0"}}));
        for (double cpu : {2.0, 4.0, 3.0})
            after_pair.push_back(benchRowsJson(
                {{"Ours/0", "\"bytes_per_second\": 4e6, \"rmse\": 1.25"},
                 {"Peer/0", "\"bytes_per_second\": 8e6, \"rmse\": 2.0"},
                 {"New", benchRowsTime("ms", cpu, 9.0)},
                 {"NewPeer", benchRowsTime("ms", 1.0, 9.0)}}));
        // Many's real time is written in microseconds, so 20.0 becomes 20000 us and is shown as
        // 20.0 ms. The per_call values are seconds; std::to_string keeps six decimals, so 4e-6
        // survives as 0.000004, but anything finer than a microsecond would be lost.
        for (auto [runs, many, per_call] : {std::tuple{&before_threads, 20.0, 4e-6},
                                            std::tuple{&after_threads, 10.0, 3e-6}})
            for (int run = 0; run < 3; run++)
                runs->push_back(benchRowsJson(
                    {{"Many/real_time", benchRowsTime("us", 1.0, many * 1000.0) +
                                            ", \"per_call\": " + std::to_string(per_call)},
                     {"One/real_time", benchRowsTime("us", 1.0, 30000.0)}}));
        program("before", "bench_pair", "Ours/0\nPeer/0\n", before_pair);
        program("after", "bench_pair", "Ours/0\nPeer/0\nNew\nNewPeer\n", after_pair);
        program("before", "bench_threads", "Many/real_time\nOne/real_time\n", before_threads);
        program("after", "bench_threads", "Many/real_time\nOne/real_time\n", after_threads);
    }

    ProcessResult benchRows() {
        return runProgram({VELORIN_SOURCE_DIR "/tools/bench-rows", folder + "before",
                           folder + "after", "--cores", std::to_string(core), "--rows",
                           folder + "rows.txt", "--out", folder + "out"},
                          {.errors_too = true, .timeout_ms = 60000});
    }

    // Gives one line per measuring run, in the order they ran. A program that was never run has no
    // calls file, which reads as an empty list; the refusal test relies on that.
    std::vector<std::string> calls(const std::string &build, const std::string &name) const {
        std::vector<std::string> lines;
        std::ifstream file(folder + build + "/bench/" + name + ".d/calls");
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    std::string folder, commit, all_cores;
    int core = 0;
};

TEST_F(BenchRows, TabulatesMediansRatiosAndAims) {
    programs();
    ProcessResult result = benchRows();
    ASSERT_EQ(result.status, 0) << result.output;
    // The ratio is turned so that its direction suits the aim. Time rows divide ours by the
    // peer's: B gives 3.00 / 1.00 = 3.00, twice the 1.5 allowed. The speed-up divides the peer's
    // by ours: C gives 30 / 10 = 3.00, and 4 / 3.00 is the 1.33 it falls short. D compares its
    // 3.00 µs with 2 µs directly and so has no ratio.
    for (const char *line : {
             "| A | a rate | 1.91 | 3.81 | the peer 7.63 / 7.63 | 4.00 → 2.00 | ≤ 2 | met "
             "| 1.50 → 1.25 / 2.00 |",
             "| B | new in the after build | – | 3.00 ms | new peer – / 1.00 ms | – → 3.00 | ≤ 1.5 "
             "| 2.00× over |  |",
             "| C | threads | 20.0 ms | 10.0 ms | one thread 30.0 / 30.0 ms | 1.50 → 3.00 | ≥ 4 "
             "| 1.33× short |  |",
             "| D | a call | 4.00 µs | 3.00 µs | one thread 30.0 / 30.0 ms |  | ≤ 2 µs "
             "| 1.50× over |  |",
             "\"–\" before: not in the old build (B)."})
        EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
    EXPECT_NE(result.output.find("`" + commit + "`"), std::string::npos) << result.output;
    std::ifstream table(folder + "out/table.md");
    std::stringstream kept;
    kept << table.rdbuf();
    EXPECT_NE(result.output.find(kept.str()), std::string::npos) << "the table is kept";

    // The kept run tabulated again under a new description, without running anything.
    std::string rows = STAND_IN_ROWS;
    // Only the description of row A changes; its figures must come out as before, now from the
    // files kept in the out folder.
    std::ofstream(folder + "rows.txt") << rows.replace(rows.find("a rate"), 6, "BC1 MB/s");
    ProcessResult again = runProgram({VELORIN_SOURCE_DIR "/tools/bench-rows", "--again",
                                      folder + "out", "--rows", folder + "rows.txt"},
                                     {.errors_too = true});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("| A | BC1 MB/s | 1.91 | 3.81 |"), std::string::npos)
        << again.output;
    // Still the three runs of the first call: tabulating again must not add to the log.
    EXPECT_EQ(calls("after", "bench_pair").size(), 3u) << "ran nothing more";
}

TEST_F(BenchRows, RunsEachProgramThreeTimesABuildWithItsFiltersJoined) {
    programs();
    ProcessResult result = benchRows();
    ASSERT_EQ(result.status, 0) << result.output;
    std::string pinned = " cores " + std::to_string(core);
    // Rows A and B use the same program, so their names are joined in one anchored filter. B's
    // names are left out for the before build, which does not have them.
    for (auto [build, filter] : {std::pair{"before", "^(Ours/0|Peer/0)$"},
                                 std::pair{"after", "^(Ours/0|Peer/0|New|NewPeer)$"}}) {
        std::vector<std::string> runs = calls(build, "bench_pair");
        ASSERT_EQ(runs.size(), 3u) << build;
        for (const std::string &run : runs) {
            // Position 0 requires the filter to be the first argument, and the space after it
            // rules out a longer one.
            EXPECT_EQ(run.find(std::string("--benchmark_filter=") + filter + " "), 0u) << run;
            EXPECT_NE(run.find("--benchmark_repetitions=3 --benchmark_report_aggregates_only=true"),
                      std::string::npos)
                << run;
            // Compares the end of the line, so the allowed list must be exactly the one core; a
            // range such as 0-7 fails.
            EXPECT_EQ(run.substr(run.size() - pinned.size()), pinned) << run;
        }
        // Three runs, not six, although rows C and D both need this program. Their "how" is u, so
        // the runs must keep the whole set of cores that the test itself has.
        std::vector<std::string> unpinned = calls(build, "bench_threads");
        ASSERT_EQ(unpinned.size(), 3u) << build;
        for (const std::string &run : unpinned)
            EXPECT_NE(run.find(all_cores.substr(0, all_cores.size() - 1)), std::string::npos)
                << run << " may run on " << all_cores;
    }
}

TEST_F(BenchRows, NamesTheBuildTargetsOfItsPrograms) {
    ProcessResult result = runProgram(
        {VELORIN_SOURCE_DIR "/tools/bench-rows", "--targets", "--rows", folder + "rows.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "bench/bench_pair bench/bench_threads\n");
}

// The first five lists are wrong in themselves; the last two are well formed and fail only against
// the builds, which is why the programs are installed first. The third starts with a comment to
// show that such lines count in the reported line number.
TEST_F(BenchRows, RefusesWhatItCannotMeasureBeforeRunningAnything) {
    struct {
        const char *rows, *message;
    } cases[] = {
        {"A | a | bench_pair | p | Ours/0 | Peer/0 | peer | cpu | <= 2 |\n",
         "rows.txt:1: 10 columns where the list has 11"},
        {"A | a | bench_pair | x | Ours/0 | Peer/0 | peer | cpu | <= 2 | |\n",
         "rows.txt:1: \"how\" is \"x\""},
        {"# a comment\nA | a | bench_pair | p | Ours/0 | Peer/0 | peer | cpu | at most 2 | |\n",
         "rows.txt:2: the aim \"at most 2\""},
        {"A | a | bench_pair | p | Ours/0 | Peer/0 | peer | cpu | <= 0 | |\n",
         "rows.txt:1: the aim \"<= 0\""},
        {"A | a | bench_pair | p | Ours/0 | Peer/0 | peer | cpu | <= 2 | |\n"
         "A | b | bench_pair | p | Ours/0 | Peer/0 | peer | cpu | <= 2 | |\n",
         "the label \"A\" is used twice"},
        {"A | a | bench_pair | p | Ours/0 | Gone | peer | cpu | <= 2 | |\n", "lacks Gone"},
        {"A | a | bench_absent | p | Ours/0 | Peer/0 | peer | cpu | <= 2 | |\n",
         "bench/bench_absent is missing"},
    };
    programs();
    for (const auto &c : cases) {
        std::ofstream(folder + "rows.txt") << c.rows;
        ProcessResult result = benchRows();
        EXPECT_EQ(result.status, 2) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.message << "\n"
                                                                     << result.output;
        // The programs are installed once for all cases, so a run started by an earlier case would
        // show here too.
        EXPECT_TRUE(calls("before", "bench_pair").empty()) << c.message;
    }
}

} // namespace

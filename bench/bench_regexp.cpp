// Regular-expression search, line by line over a generated text: RegExp next to PCRE2
// (interpreted and JIT) and std::regex, on patterns that mean the same in every dialect. Each
// benchmark reports the matching lines, which must agree across engines.

#define PCRE2_CODE_UNIT_WIDTH 8
#include "corelib/RegExp.h"

#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// The benchmark argument indexes this table, so adding a fifth pattern means raising the upper
// bound of all four DenseRange calls from 3 to 4.
const char *const patterns[] = {
    "(velorin)",
    "([0-9]+)-([0-9]+)",
    "([A-Z][a-z]+ [A-Z][a-z]+)",
    "((foo|bar|baz)[0-9])",
};

// The text is built on the first call and shared by every engine, so their matched counts can be
// compared. The fixed seed and the plain modulo, in place of a library distribution, give the same
// lines with any standard library.
const std::vector<std::string> &lines() {
    static const std::vector<std::string> text = [] {
        const char *words[] = {"the",  "Engine", "renders", "velorin", "Frame",
                               "foo7", "bar",    "12-345",  "node",    "Light",
                               "Map",  "baz",    "x9",      "shadow",  "-"};
        std::mt19937 random(7);
        std::vector<std::string> out;
        for (int line = 0; line < 20000; line++) {
            std::string s;
            for (int word = 0; word < 12; word++) {
                s += words[random() % (sizeof(words) / sizeof(words[0]))];
                // The space keeps neighbouring words apart: "bar" before "12-345" gives "bar
                // 12-345", which the last pattern must not match. Only "foo7" satisfies that
                // pattern, because "bar" and "baz" are never followed directly by a digit.
                s += ' ';
            }
            out.push_back(s);
        }
        return out;
    }();
    return text;
}

void report(benchmark::State &state, int matched) {
    state.counters["matched"] = matched;
    // The 20000 repeats the line count in lines(), so change both together. The size is a fixed
    // figure rather than a sum over the lines, equal for all engines.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 20000 * 60);
}

void RegExpSearch(benchmark::State &state) {
    RegExp regexp(patterns[state.range(0)]);
    int matched = 0;
    for (auto _ : state) {
        // Reset on each pass, so the reported count covers one pass over the text and does not
        // grow with the iterations.
        matched = 0;
        for (const std::string &line : lines()) {
            matched += regexp.search(line.c_str()) > 0;
        }
    }
    report(state, matched);
}

void pcre2Search(benchmark::State &state, bool jit) {
    int error;
    PCRE2_SIZE offset;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(patterns[state.range(0)]),
                                     PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    if (jit) {
        // Once this succeeds, pcre2_match runs the JIT code by itself, so both variants can share
        // the loop below.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }
    // Created once and reused for every line, which keeps its allocation out of the timed loop.
    // Sizing it from the pattern leaves room for all capture groups, so a match returns a positive
    // count and never the 0 that means too few slots; no match is negative.
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const std::string &line : lines()) {
            matched += pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0,
                                   0, data, nullptr) > 0;
        }
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    report(state, matched);
}

void PCRE2Interpreted(benchmark::State &state) {
    pcre2Search(state, false);
}
void PCRE2Jit(benchmark::State &state) {
    pcre2Search(state, true);
}

void StdRegex(benchmark::State &state) {
    std::regex regex(patterns[state.range(0)]);
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const std::string &line : lines()) {
            matched += std::regex_search(line, regex);
        }
    }
    report(state, matched);
}

} // namespace

BENCHMARK(RegExpSearch)->DenseRange(0, 3);
BENCHMARK(PCRE2Interpreted)->DenseRange(0, 3);
BENCHMARK(PCRE2Jit)->DenseRange(0, 3);
BENCHMARK(StdRegex)->DenseRange(0, 3);

BENCHMARK_MAIN();

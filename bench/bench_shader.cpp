// The shader base's hot paths: lookups in a shader cache of 10,000 entries (the index already
// in memory, and a first lookup that reads it), next to reading the same block with stdio at a
// known offset; and float-suffix stripping over a generated shader source next to the same
// substitution done by PCRE2 (interpreted and JIT). The stripped texts must agree.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "render/resources/Shader.h"

#include "corelib/CRC32.h"

#include <benchmark/benchmark.h>
#include <pcre2.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int NUM_ENTRIES = 10000;
constexpr int BLOCK_SIZE = 256;

std::string key(int i) {
    return "ps_5_0 shader source number " + std::to_string(i);
}

void putInt(std::string &out, unsigned int value) {
    for (int i = 0; i < 4; i++)
        out.push_back(char(value >> (8 * i)));
}

// A cache file of NUM_ENTRIES blocks written in the file's layout; returns its name.
const std::string &cacheFile() {
    static const std::string name = [] {
        std::string path = "/tmp/velorin_bench_shader_" + std::to_string(getpid()) + ".cache";
        std::string blocks, index;
        for (int i = 0; i < NUM_ENTRIES; i++) {
            std::string k = key(i);
            putInt(index, CRC32::calc(k.data(), int(k.size())));
            putInt(index, unsigned(k.size()));
            putInt(index, unsigned(blocks.size()));
            blocks += "sc01";
            putInt(blocks, BLOCK_SIZE);
            blocks += std::string(BLOCK_SIZE, char('a' + i % 26));
        }
        putInt(index, NUM_ENTRIES);
        FILE *file = fopen(path.c_str(), "wb");
        fwrite(blocks.data(), 1, blocks.size(), file);
        fwrite(index.data(), 1, index.size(), file);
        fclose(file);
        return path;
    }();
    return name;
}

std::vector<int> randomEntries() {
    std::mt19937 random(39);
    std::vector<int> entries(1024);
    for (int &entry : entries)
        entry = int(random() % NUM_ENTRIES);
    return entries;
}

void lookup(const std::string &k, int &found) {
    int size = 0;
    void *code = Shader::load_cache(k.c_str(), size);
    found += size == BLOCK_SIZE;
    ::operator delete(code);
}

void CacheLookup(benchmark::State &state) {
    Shader::setCacheName(cacheFile().c_str());
    std::vector<std::string> keys;
    for (int entry : randomEntries())
        keys.push_back(key(entry));
    int found = 0;
    size_t next = 0;
    for (auto _ : state) {
        lookup(keys[next], found);
        next = (next + 1) % keys.size();
    }
    state.counters["found"] = double(found) / double(state.iterations());
    Shader::setCacheName(nullptr);
}

// Every lookup after a name change: the index of 10,000 entries is read first.
void CacheFirstLookup(benchmark::State &state) {
    std::string k = key(NUM_ENTRIES / 2);
    int found = 0;
    for (auto _ : state) {
        Shader::setCacheName(cacheFile().c_str());
        lookup(k, found);
    }
    state.counters["found"] = double(found) / double(state.iterations());
    Shader::setCacheName(nullptr);
}

// The floor: open, seek to a block whose offset is known and read it.
void StdioBlockRead(benchmark::State &state) {
    std::vector<int> entries = randomEntries();
    std::vector<char> buffer(BLOCK_SIZE);
    size_t next = 0;
    for (auto _ : state) {
        FILE *file = fopen(cacheFile().c_str(), "rb");
        fseek(file, long(entries[next]) * (8 + BLOCK_SIZE) + 8, SEEK_SET);
        benchmark::DoNotOptimize(fread(buffer.data(), 1, BLOCK_SIZE, file));
        fclose(file);
        next = (next + 1) % entries.size();
    }
}

// About 1 MB of shader lines with every kind of literal the stripper meets.
const std::string &shaderSource() {
    static const std::string text = [] {
        const char *lines[] = {
            "    float a = 1.5f * texture2D(s_texture_0, v_texcoord.xy).x;\n",
            "    vec4 c = vec4(0.25f, 2e3F, 1.f, 3) + vec4(7E-1f);\n",
            "    // a comment with numbers 12 and 0.5\n",
            "    gl_FragColor = mix(c, vec4(a), 0.125e+2f) * float(i) * 16.0;\n",
        };
        std::string out;
        while (out.size() < (1 << 20))
            out += lines[out.size() % 4];
        return out;
    }();
    return text;
}

void report(benchmark::State &state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(shaderSource().size()));
}

std::string strippedByShader() {
    std::string text = shaderSource();
    Shader::strip_float_suffixes(text.data());
    return text.c_str();
}

void StripFloatSuffixes(benchmark::State &state) {
    std::string text;
    for (auto _ : state) {
        text = shaderSource();
        Shader::strip_float_suffixes(text.data());
        benchmark::DoNotOptimize(text.data());
    }
    report(state);
}

// The same rule as a substitution: a literal with a fraction or an exponent loses its suffix.
const char *SUFFIX_PATTERN = "([0-9]+(?:\\.[0-9]+(?:[eE][+-]?[0-9]+)?|[eE][+-]?[0-9]+))[fF]";

void pcre2Strip(benchmark::State &state, bool jit) {
    int error;
    PCRE2_SIZE offset;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(SUFFIX_PATTERN),
                                     PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    if (jit)
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::string &source = shaderSource();
    std::vector<char> out(source.size() + 1);
    PCRE2_SIZE length = 0;
    for (auto _ : state) {
        length = out.size();
        pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), 0,
                         PCRE2_SUBSTITUTE_GLOBAL, data, nullptr,
                         reinterpret_cast<PCRE2_SPTR>("$1"), 2,
                         reinterpret_cast<PCRE2_UCHAR *>(out.data()), &length);
        benchmark::DoNotOptimize(out.data());
    }
    if (std::string(out.data(), length) != strippedByShader())
        state.SkipWithError("PCRE2 and strip_float_suffixes disagree");
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    report(state);
}

void PCRE2Interpreted(benchmark::State &state) {
    pcre2Strip(state, false);
}

void PCRE2Jit(benchmark::State &state) {
    pcre2Strip(state, true);
}

} // namespace

BENCHMARK(CacheLookup);
BENCHMARK(CacheFirstLookup);
BENCHMARK(StdioBlockRead);
BENCHMARK(StripFloatSuffixes);
BENCHMARK(PCRE2Interpreted);
BENCHMARK(PCRE2Jit);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(cacheFile().c_str());
    return 0;
}

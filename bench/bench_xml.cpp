// Parsing and writing a 20 MB document: Xml against pugixml and tinyxml2 on the same text. The
// parse benchmarks also report the memory the parsed tree holds (heap in use after the parse
// minus before, from glibc's mallinfo2), as "tree_MB".

#include "corelib/Xml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <malloc.h>

#include <sstream>
#include <string>

namespace {

// A world-like document: nodes with a few arguments, numeric data and some nesting.
const std::string &document() {
    static const std::string text = [] {
        std::string ret = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.00\">\n";
        for (int i = 0; ret.size() < 20u << 20; i++) {
            ret += "\t<node type=\"ObjectMesh\" id=\"" + std::to_string(i) + "\" name=\"object_" +
                   std::to_string(i) + "\">\n";
            ret += "\t\t<mesh>meshes/box_" + std::to_string(i % 97) + ".mesh</mesh>\n";
            ret += "\t\t<surface name=\"surface\" material=\"stone &amp; moss\" "
                   "property=\"surface_base\"/>\n";
            ret += "\t\t<transform>1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(i * 0.5) +
                   " 2.25 -7 1</transform>\n";
            ret += "\t</node>\n";
        }
        return ret + "</world>\n";
    }();
    return text;
}

void setBytes(benchmark::State &state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * document().size());
}

size_t heapInUse() {
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

// Parses the document once more outside the timing and reports what the tree holds.
template <class Parse>
void setTreeMemory(benchmark::State &state, Parse parse) {
    size_t before = heapInUse();
    size_t after = parse();
    state.counters["tree_MB"] = static_cast<double>(after - before) / (1 << 20);
}

void BM_ParseXml(benchmark::State &state) {
    document();
    for (auto _ : state) {
        Xml xml;
        benchmark::DoNotOptimize(xml.parse(document().c_str()));
    }
    setBytes(state);
    setTreeMemory(state, [] {
        Xml xml;
        xml.parse(document().c_str());
        return heapInUse();
    });
}

void BM_ParsePugixml(benchmark::State &state) {
    document();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(document().data(), document().size()));
    }
    setBytes(state);
    setTreeMemory(state, [] {
        pugi::xml_document doc;
        doc.load_buffer(document().data(), document().size());
        return heapInUse();
    });
}

void BM_ParseTinyxml2(benchmark::State &state) {
    document();
    for (auto _ : state) {
        tinyxml2::XMLDocument doc;
        benchmark::DoNotOptimize(doc.Parse(document().data(), document().size()));
    }
    setBytes(state);
    setTreeMemory(state, [] {
        tinyxml2::XMLDocument doc;
        doc.Parse(document().data(), document().size());
        return heapInUse();
    });
}

void BM_WriteXml(benchmark::State &state) {
    Xml xml;
    xml.parse(document().c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(xml.getFormattedSubTree().size());
    }
    setBytes(state);
}

void BM_WritePugixml(benchmark::State &state) {
    pugi::xml_document doc;
    doc.load_buffer(document().data(), document().size());
    for (auto _ : state) {
        std::ostringstream out;
        doc.save(out, "\t");
        benchmark::DoNotOptimize(out.tellp());
    }
    setBytes(state);
}

void BM_WriteTinyxml2(benchmark::State &state) {
    tinyxml2::XMLDocument doc;
    doc.Parse(document().data(), document().size());
    for (auto _ : state) {
        tinyxml2::XMLPrinter printer;
        doc.Print(&printer);
        benchmark::DoNotOptimize(printer.CStrSize());
    }
    setBytes(state);
}

} // namespace

// A warm-up first: the first parses take their memory from the system, page by page.
BENCHMARK(BM_ParseXml)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_ParsePugixml)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_ParseTinyxml2)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_WriteXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTinyxml2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

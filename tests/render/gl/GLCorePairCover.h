/* The pairs of switches a material's programs are drawn or linked in, shared by the tests of
 * the built-in programs.
 *
 * The render's define string (GPU family, quality, multisampling, features, console switches,
 * the back end's extensions) is cut into dimensions, each a choice among the define lists the
 * render can give for one setting; a record reads a dimension when one of its defines is a word
 * of its stage files or of a file they include. The records of a material that share their
 * files form a group whose own dimensions are the define words some of them have and others
 * have not (a shader element's variants). Every combination of all of them would be thousands
 * of programs; every pair of values of two dimensions that some record of the group and some
 * setting of the render give together is taken in at least one program instead, which finds a
 * define declared under one switch and used under another (three switches that fail only
 * together may go unseen).
 */

#pragma once

#include "corelib/String.h"
#include "render/core/Material.h"
#include "tests/render/gl/GLCoreLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// One setting of the render: the define lists it can give, comma-separated, "" for none.
using DefineDimension = std::vector<std::string>;

inline const DefineDimension CORE_DEFINE_DIMENSIONS[] = {
    {"QUALITY_LOW", "QUALITY_LOW,QUALITY_MEDIUM", "QUALITY_LOW,QUALITY_MEDIUM,QUALITY_HIGH"},
    {"MULTISAMPLE_0", "MULTISAMPLE_2", "MULTISAMPLE_4", "MULTISAMPLE_8", "MULTISAMPLE_16"},
    {"", "USE_INSTANCING"},
    {"", "USE_TRANSFORMING"},
    {"", "USE_TESSELLATION"},
    {"", "USE_GEOMETRY_SHADER"},
    {"", "USE_TEXTURE_3D"},
    {"", "USE_TEXTURE_ARRAY"},
    {"", "USE_ALPHA_FADE"},
    {"", "USE_REFLECTION"},
    {"", "USE_TRANSLUCENT"},
    {"", "USE_DEFERRED"},
    {"", "USE_PARALLAX,HAS_DEFERRED_PARALLAX"},
    {"", "USE_OCCLUSION"},
    {"", "HAS_DEFERRED_COLOR", "HAS_DEFERRED_COLOR,HAS_DEFERRED_NORMAL"},
    {"", "USE_SRGB"},
    {"", "USE_RGB10A2"},
    {"", "USE_PHONG_RIM"},
    {"", "USE_ENVIRONMENT"},
    {"", "USE_NORMALIZATION"},
    {"", "USE_DUAL_QUATERNIONS"},
    {"", "USE_DIRECTIONAL_LIGHTMAPS"},
    {"", "USE_SHADOW_KERNEL"},
    {"", "SHOW_SPLITS"},
    {"", "SHOW_LIGHTS"},
    {"", "SHOW_PENUMBRA"},
    {"", "SHOW_OCCLUSION"},
    {"", "USE_ARB_BLEND_FUNC_EXTENDED"},
    {"", "USE_ARB_SHADER_BIT_ENCODING"},
    {"", "USE_ARB_UNIFORM_BUFFER_OBJECT"},
    {"", "USE_ARB_SAMPLE_SHADING"},
    {"", "USE_ARB_COMPUTE_SHADER"},
    {"", "HAS_ARB_GPU_SHADER5"},
};

inline constexpr int CORE_NUM_DIMENSIONS = int(std::size(CORE_DEFINE_DIMENSIONS));

inline std::vector<std::string> splitDefines(const std::string &list) {
    std::vector<std::string> words;
    std::istringstream in(list);
    for (std::string word; std::getline(in, word, ',');) {
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

// The words of a program file and of the files it includes, below the data folder.
class CoreSourceWords {
public:
    const std::set<std::string> &of(const std::string &file) {
        auto found = words.find(file);
        if (found != words.end())
            return found->second;
        std::set<std::string> &result = words[file];
        std::ifstream in(file);
        EXPECT_TRUE(in.good()) << file;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string word;
        for (size_t i = 0; i <= text.size(); i++) {
            char c = i < text.size() ? text[i] : ' ';
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                word += c;
                continue;
            }
            if (!word.empty())
                result.insert(word);
            word.clear();
        }
        for (size_t at = text.find("#include <"); at != std::string::npos;
             at = text.find("#include <", at + 1)) {
            size_t begin = at + 10;
            std::string included = text.substr(begin, text.find('>', begin) - begin);
            const std::set<std::string> &more = of(included);
            result.insert(more.begin(), more.end());
        }
        return result;
    }

private:
    std::map<std::string, std::set<std::string>> words;
};

// The dimensions whose defines the file's words hold.
inline std::vector<int> readDimensions(const std::set<std::string> &words) {
    std::vector<int> read;
    for (int d = 0; d < CORE_NUM_DIMENSIONS; d++) {
        for (const std::string &value : CORE_DEFINE_DIMENSIONS[d]) {
            bool found = false;
            for (const std::string &define : splitDefines(value))
                found = found || words.count(define) != 0;
            if (found) {
                read.push_back(d);
                break;
            }
        }
    }
    return read;
}

// The fixed defines, then the chosen value of each listed dimension.
inline std::string chosenDefines(const std::string &fixed, const std::vector<int> &dimensions,
                          const std::vector<int> &choice) {
    std::string defines = fixed;
    for (int d : dimensions) {
        const std::string &value = CORE_DEFINE_DIMENSIONS[d][size_t(choice[size_t(d)])];
        if (!value.empty())
            defines += "," + value;
    }
    return defines;
}

/* Combinations of a group that cover every pair of values of two of its dimensions that some
 * combination gives. A combination is a record of the group with a value of each render
 * dimension the group reads; its values are, per define word that only some records have,
 * whether its record has it, then its render values. The full product of the render dimensions
 * runs to tens of thousands, so each row is the best of a few combinations drawn at random
 * around pairs not covered yet (a fixed seed keeps the rows the same from run to run): every
 * row covers at least the pair it was drawn around, and the rows stop when all are covered.
 */
class CorePairCover {
public:
    struct Row {
        int record;              // in the group
        std::vector<int> choice; // of every dimension, as chosenDefines takes it
    };

    CorePairCover(const Material &material, const std::vector<int> &records,
                  const std::vector<int> &dimensions)
        : dimensions(dimensions) {
        std::vector<std::vector<std::string>> defines;
        std::map<std::string, int> seen;
        for (int i : records) {
            defines.push_back(splitDefines(material.getShaderRecord(i)->defines.get()));
            for (const std::string &word : std::set<std::string>(defines.back().begin(),
                                                                 defines.back().end()))
                seen[word]++;
        }
        std::vector<std::string> varying;
        for (const auto &[word, count] : seen) {
            if (count < int(records.size()))
                varying.push_back(word);
        }
        for (const std::vector<std::string> &words : defines) {
            std::vector<int> values;
            for (const std::string &word : varying)
                values.push_back(std::count(words.begin(), words.end(), word) != 0);
            record_words.push_back(values);
        }
        num_words = int(varying.size());
        for (int d : dimensions)
            sizes.push_back(int(CORE_DEFINE_DIMENSIONS[d].size()));
        EXPECT_LT(num_words + dimensions.size(), 64u);
    }

    std::vector<Row> rows() {
        std::vector<char> uncovered(size_t(8 * 64 * 8 * 64), 0);
        std::vector<int> pending;
        auto require = [&](int pair) {
            if (!uncovered[size_t(pair)]) {
                uncovered[size_t(pair)] = 1;
                pending.push_back(pair);
            }
        };
        const int num = num_words + int(sizes.size());
        for (const std::vector<int> &words : record_words) {
            for (int a = 0; a < num; a++) {
                for (int b = a + 1; b < num; b++) {
                    for (int va = 0; va < valuesOf(a); va++) {
                        for (int vb = 0; vb < valuesOf(b); vb++) {
                            if ((a >= num_words || words[size_t(a)] == va) &&
                                (b >= num_words || words[size_t(b)] == vb))
                                require(pairOf(a, va, b, vb));
                        }
                    }
                }
            }
        }
        std::mt19937 random(132);
        std::vector<Row> chosen;
        std::vector<int> values;
        while (!pending.empty()) {
            // The pairs still pending, the covered ones dropped.
            std::erase_if(pending, [&](int pair) { return !uncovered[size_t(pair)]; });
            if (pending.empty())
                break;
            Row best;
            size_t most = 0;
            for (int draw = 0; draw < 16; draw++) {
                Row row = drawAround(pending[random() % pending.size()], random);
                size_t covers = 0;
                for (int pair : pairs(row, values))
                    covers += uncovered[size_t(pair)];
                if (covers > most) {
                    most = covers;
                    best = row;
                }
            }
            for (int pair : pairs(best, values))
                uncovered[size_t(pair)] = 0;
            chosen.push_back(best);
        }
        if (chosen.empty())
            chosen.push_back({0, std::vector<int>(CORE_NUM_DIMENSIONS, 0)});
        return chosen;
    }

private:
    int valuesOf(int dimension) const {
        return dimension < num_words ? 2 : sizes[size_t(dimension - num_words)];
    }

    // Values are below 8 and dimensions below 64: a pair of two is one number.
    static int pairOf(int a, int va, int b, int vb) { return ((a * 8 + va) * 64 + b) * 8 + vb; }

    // A combination with the pair's two values, the rest at random: a record whose words agree
    // with the pair, and render values.
    Row drawAround(int pair, std::mt19937 &random) const {
        const int vb = pair % 8, b = pair / 8 % 64, va = pair / 512 % 8, a = pair / 4096;
        std::vector<int> fitting;
        for (int r = 0; r < int(record_words.size()); r++) {
            const std::vector<int> &words = record_words[size_t(r)];
            if ((a >= num_words || words[size_t(a)] == va) &&
                (b >= num_words || words[size_t(b)] == vb))
                fitting.push_back(r);
        }
        Row row = {fitting[random() % fitting.size()], std::vector<int>(CORE_NUM_DIMENSIONS, 0)};
        for (size_t i = 0; i < dimensions.size(); i++)
            row.choice[size_t(dimensions[i])] = int(random() % unsigned(sizes[i]));
        for (auto [d, v] : {std::pair(a, va), std::pair(b, vb)}) {
            if (d >= num_words)
                row.choice[size_t(dimensions[size_t(d - num_words)])] = v;
        }
        return row;
    }

    std::vector<int> pairs(const Row &row, std::vector<int> &values) const {
        values = record_words[size_t(row.record)];
        for (int d : dimensions)
            values.push_back(row.choice[size_t(d)]);
        std::vector<int> result;
        for (int a = 0; a < int(values.size()); a++) {
            for (int b = a + 1; b < int(values.size()); b++)
                result.push_back(pairOf(a, values[size_t(a)], b, values[size_t(b)]));
        }
        return result;
    }

    std::vector<int> dimensions;
    std::vector<int> sizes;
    std::vector<std::vector<int>> record_words;
    int num_words = 0;
};

// The material libraries below the data folder, in name order.
inline std::vector<std::string> dataLibraries() {
    std::vector<std::string> libraries;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(CORE_DATA_FOLDER)) {
        if (entry.path().extension() == ".mat")
            libraries.push_back(entry.path().string());
    }
    std::sort(libraries.begin(), libraries.end());
    return libraries;
}

// A program of a material's cover: its record, the dimensions its group reads and their values.
struct CorePairProgram {
    int record;
    std::vector<int> dimensions;
    std::vector<int> choice;
};

// The programs that cover every pair of switches of each group of the material's records, the
// records that share their stage files.
inline std::vector<CorePairProgram> corePairPrograms(const Material &material, CoreSourceWords &words) {
    std::map<std::string, std::vector<int>> groups;
    for (int i = 0; i < material.getNumShaders(); i++) {
        std::string files;
        for (const String &file : material.getShaderRecord(i)->files)
            files += std::string(file.get()) + '\n';
        groups[files].push_back(i);
    }
    std::vector<CorePairProgram> programs;
    for (const auto &[files, records] : groups) {
        std::set<std::string> read_words;
        for (const String &file : material.getShaderRecord(records[0])->files) {
            if (!file.empty())
                read_words.merge(std::set<std::string>(words.of(file.get())));
        }
        const std::vector<int> dimensions = readDimensions(read_words);
        CorePairCover cover(material, records, dimensions);
        for (const CorePairCover::Row &row : cover.rows())
            programs.push_back({records[size_t(row.record)], dimensions, row.choice});
    }
    return programs;
}

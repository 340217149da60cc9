// Random chains of materials with random overrides, compared with a resolver written here that
// keeps what each material was told and walks every ancestor for each value.

#include "image/Image.h"
#include "render/core/Material.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Every root built by the test gets exactly this many states, parameters and textures. Indices
// below these counts are the keys of the matching maps in ChainTold, and the random setters draw
// their indices from the same ranges.
constexpr int CHAIN_STATES = 3;
constexpr int CHAIN_PARAMETERS = 2;
constexpr int CHAIN_TEXTURES = 2;

// Single values by kind, in the resolver's own numbering.
enum {
    // These number the entries of ChainTold::values and index the defaults array in value(), so
    // the two must stay in the same order.
    CHAIN_BLEND,
    CHAIN_DOWNSIZE,
    CHAIN_ORDER,
    CHAIN_OFFSET,
    CHAIN_LIGHT,
    CHAIN_VIEWPORT,
    NUM_CHAIN_VALUES
};

// What one material was told, after the narrowing that the model documents.
struct ChainTold {
    // A missing key means the material was told nothing and takes its parent's value. An entry
    // that repeats the parent's value is kept, and differs() and textureSource() sort that out
    // later. Options are keyed by bit number, states, parameters and textures by index.
    std::map<int, int> values;
    std::map<int, int> options;
    std::map<int, int> states;
    std::map<int, vec4> parameters;
    // A file name, or "#n" for the n-th image given.
    std::map<int, std::string> textures;
};

struct MaterialChainModel {
    // The parent of material m is material m - 1, and index 0 is the root. The told vector runs
    // parallel to this one.
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<ChainTold> told;

    // Removes the last material first, so that each child is gone before the parent it inherits
    // from. A vector's own destructor promises no such order.
    ~MaterialChainModel() {
        while (!materials.empty())
            materials.pop_back();
    }

    // The value of the nearest material, itself first, that was told one.
    template <class Map>
    std::optional<typename Map::mapped_type> resolve(int m, Map ChainTold::*kind, int key) const {
        // With 1 told to material 0 and 3 to material 2, material 1 resolves to 1, and materials 2
        // and 3 to 3.
        for (int i = m; i >= 0; i--) {
            auto it = (told[i].*kind).find(key);
            if (it != (told[i].*kind).end())
                return it->second;
        }
        // Reached only when nobody up to the root was told a value. For single values and options
        // the callers then supply a default.
        return std::nullopt;
    }

    int value(int m, int kind) const {
        // Follows the enum order. Both masks start at -1, which has every bit set, and the rest
        // start at zero.
        static const int defaults[NUM_CHAIN_VALUES] = {0, 0, 0, 0, -1, -1};
        return resolve(m, &ChainTold::values, kind).value_or(defaults[kind]);
    }
    int option(int m, int bit) const {
        // An untold option falls back to its bit in the default word. With 773632, bit 14 gives 1
        // and bit 13 gives 0.
        return resolve(m, &ChainTold::options, bit)
            .value_or((Material::DEFAULT_OPTIONS >> bit) & 1);
    }
    // The three lookups from here on dereference without a check. They rely on the test telling
    // the root a value for each index, and on chainSet() never erasing an entry of material 0.
    int state(int m, int num) const { return *resolve(m, &ChainTold::states, num); }
    vec4 parameter(int m, int num) const { return *resolve(m, &ChainTold::parameters, num); }
    std::string texture(int m, int num) const { return *resolve(m, &ChainTold::textures, num); }
    // The file name shown; an image shows none.
    std::string imageName(int m, int num) const {
        // The text may be empty when the root was given a null name. Reading index 0 of an empty
        // std::string yields the terminating zero, so that case returns an empty name too.
        std::string told = texture(m, num);
        return told[0] == '#' ? std::string() : told;
    }
    // The material whose entry the texture comes from: the nearest told one that differs from
    // its parent.
    int textureSource(int m, int num) const {
        // An entry equal to what the parent resolves to is passed over like a missing one. With
        // "a.dds", "b.dds", "b.dds" told to materials 0, 1 and 2, the source for material 2 is
        // material 1. Image labels are unique, so a material holding one is its own source.
        while (m > 0 &&
               (!told[m].textures.count(num) || told[m].textures.at(num) == texture(m - 1, num)))
            m--;
        return m;
    }

    // A material shows its own data when it was told anything its parent did not already show.
    bool differs(int m) const {
        // The root has no parent to compare with. This answer also ends the loop in
        // dataMaterial().
        if (m == 0)
            return true;
        const ChainTold &t = told[m];
        auto any = [](const auto &map, auto &&pred) {
            return std::any_of(map.begin(), map.end(), pred);
        };
        // Each entry is compared with the value the parent resolves to, not with the parent's own
        // entry, which may be missing. Telling a child the value it already inherits therefore
        // leaves it without data of its own.
        return any(t.values, [&](auto &kv) { return value(m - 1, kv.first) != kv.second; }) ||
               any(t.options, [&](auto &kv) { return option(m - 1, kv.first) != kv.second; }) ||
               any(t.states, [&](auto &kv) { return state(m - 1, kv.first) != kv.second; }) ||
               any(t.parameters,
                   [&](auto &kv) { return !(parameter(m - 1, kv.first) == kv.second); }) ||
               any(t.textures, [&](auto &kv) { return texture(m - 1, kv.first) != kv.second; });
    }
    // Climbs past materials that add nothing. It stops at index 0 at the latest, because differs()
    // is true there.
    int dataMaterial(int m) const {
        while (!differs(m))
            m--;
        return m;
    }
};

// One random setter call on material m, told to the resolver as the model narrows it.
void chainSet(MaterialChainModel &chain, int m, std::mt19937 &random, int &images) {
    // The remainder keeps the index inside the list, which must not be empty.
    auto pick = [&](std::initializer_list<int> values) {
        return *(values.begin() + random() % values.size());
    };
    Material &material = *chain.materials[m];
    ChainTold &told = chain.told[m];
    // Eleven outcomes: 4 and 5 share the mask case, and 8 has no label of its own, so it lands in
    // the default case with the parameters.
    switch (random() % 11) {
    case 0: {
        // 15 and -1 lie outside the accepted range of 0 to 14. The setter is still called with
        // them, but the resolver records nothing, so the whole pair must stay as it was even if
        // the other half is valid. A valid pair is packed into one number: 5 and 6 become 5 * 256
        // + 6 = 1286.
        int src = pick({0, 2, 5, 6, 15}), dest = pick({0, 2, 6, -1});
        material.setBlendFunc(src, dest);
        if (src >= 0 && src <= 14 && dest >= 0 && dest <= 14)
            told.values[CHAIN_BLEND] = src * 256 + dest;
        break;
    }
    case 1: {
        // Values above 4 must be ignored, not clamped. 258 leaves 2 in its low byte, so a setter
        // that narrowed before checking the range would show 2 and fail the comparison.
        int downsize = pick({0, 1, 2, 4, 7, 258});
        material.setDownsize(downsize);
        if (downsize <= 4)
            told.values[CHAIN_DOWNSIZE] = downsize;
        break;
    }
    case 2: {
        // Out-of-range orders are clamped and still count as told: -200 becomes -128 and 300
        // becomes 127.
        int order = pick({-200, -5, 0, 3, 127, 300});
        material.setOrder(order);
        told.values[CHAIN_ORDER] = std::clamp(order, -128, 127);
        break;
    }
    case 3: {
        // Clamped to 16 unsigned bits: -5 becomes 0 and 70000 becomes 65535, where plain
        // truncation would give 4464.
        int offset = pick({-5, 0, 10, 70000});
        material.setOffset(offset);
        told.values[CHAIN_OFFSET] = std::clamp(offset, 0, 65535);
        break;
    }
    case 4:
    case 5: {
        // Masks are stored unchanged, including -1, which equals the default and so on an
        // untouched chain makes no difference.
        int mask = pick({-1, 0, 1, 6});
        int kind = random() % 2 ? CHAIN_LIGHT : CHAIN_VIEWPORT;
        (material.*
         (kind == CHAIN_LIGHT ? &Material::setLightMask : &Material::setViewportMask))(mask);
        told.values[kind] = mask;
        break;
    }
    case 6: {
        // Draws bits 6 to 19, the numbers that carry option keywords.
        int bit = 6 + random() % 14, value = random() % 2;
        material.setOption(bit, value);
        told.options[bit] = value;
        break;
    }
    case 7: {
        int num = random() % CHAIN_STATES, value = random() % 3;
        material.setState(num, value);
        told.states[num] = value;
        break;
    }
    case 9: {
        int num = random() % CHAIN_TEXTURES;
        // "b.dds" is listed twice and so comes up half the time. That makes it common for a child
        // to repeat its parent's name, the case textureSource() must skip.
        const char *names[] = {"a.dds", "b.dds", "b.dds", nullptr};
        const char *name = names[random() % 4];
        // A null name sends a child back to its parent's texture, so its entry is erased. The root
        // has no parent to return to and gets an empty name instead, which also keeps its entry
        // present for texture().
        material.setImageTextureName(num, name);
        if (name != nullptr)
            told.textures[num] = name;
        else if (m == 0)
            told.textures[num] = "";
        else
            told.textures.erase(num);
        break;
    }
    case 10: {
        int num = random() % CHAIN_TEXTURES;
        Image image;
        image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
        material.setImageTextureImage(num, image, 1);
        // The counter gives each image a label of its own, so two images never compare equal
        // although their sizes and formats match.
        told.textures[num] = "#" + std::to_string(images++);
        break;
    }
    default: {
        int num = random() % CHAIN_PARAMETERS;
        // 0, 0.5 and 1 are exact in binary, so the parameters can be compared with ==. Zero gives
        // (0, 0, 1, 0), the value the root's parameter 0 starts with, so some calls change
        // nothing.
        float v = pick({0, 1, 2}) * 0.5f;
        material.setParameterValue(num, vec4(v, v, 1.0f, v));
        told.parameters[num] = vec4(v, v, 1.0f, v);
        break;
    }
    }
}

// Runs once all setters of a trial are done and checks each material against the resolver, then
// checks across materials that images are not mixed up.
void expectChain(const MaterialChainModel &chain, int trial) {
    for (int m = 0; m < static_cast<int>(chain.materials.size()); m++) {
        SCOPED_TRACE("trial " + std::to_string(trial) + " material " + std::to_string(m));
        const Material &material = *chain.materials[m];
        // Undoes the packing from chainSet(): 1286 / 256 is 5 and 1286 % 256 is 6. A material
        // counts as transparent only when both halves are nonzero.
        int blend = chain.value(m, CHAIN_BLEND);
        EXPECT_EQ(material.getBlendSrcFunc(), blend / 256);
        EXPECT_EQ(material.getBlendDestFunc(), blend % 256);
        EXPECT_EQ(material.isTransparent(), blend / 256 != 0 && blend % 256 != 0);
        EXPECT_EQ(material.getDownsize(), chain.value(m, CHAIN_DOWNSIZE));
        EXPECT_EQ(material.getOrder(), chain.value(m, CHAIN_ORDER));
        EXPECT_EQ(material.getOffset(), chain.value(m, CHAIN_OFFSET));
        EXPECT_EQ(material.getLightMask(), chain.value(m, CHAIN_LIGHT));
        EXPECT_EQ(material.getViewportMask(), chain.value(m, CHAIN_VIEWPORT));
        for (int bit = Material::FIRST_OPTION; bit < Material::NUM_OPTIONS; bit++)
            EXPECT_EQ(material.getOption(bit), chain.option(m, bit)) << "option " << bit;
        EXPECT_EQ(material.getNumStates(), CHAIN_STATES);
        for (int i = 0; i < CHAIN_STATES; i++)
            EXPECT_EQ(material.getStateValue(i), chain.state(m, i)) << "state " << i;
        EXPECT_EQ(material.getNumParameters(), CHAIN_PARAMETERS);
        for (int i = 0; i < CHAIN_PARAMETERS; i++)
            EXPECT_EQ(material.getParameterValue(i), chain.parameter(m, i)) << "parameter " << i;
        // Compares addresses, so a child holding an equal copy of its parent's data fails here.
        // The getter is called on a non-const reference.
        EXPECT_EQ(const_cast<Material &>(material).getDataMaterial(),
                  chain.materials[chain.dataMaterial(m)].get());
        // Only the root is ever given a name, so the children must show the inherited one.
        EXPECT_STREQ(material.getName(), "root");
        EXPECT_EQ(material.getNumTextures(), CHAIN_TEXTURES);
        for (int i = 0; i < CHAIN_TEXTURES; i++) {
            SCOPED_TRACE("texture " + std::to_string(i));
            EXPECT_EQ(material.getTextureName(i), "texture" + std::to_string(i));
            EXPECT_EQ(material.findTexture(("texture" + std::to_string(i)).c_str()), i);
            EXPECT_EQ(material.getTextureType(i), Material::TEXTURE_IMAGE);
            // A null result is turned into visible text, so it shows up as a mismatch instead of
            // being read as a string.
            const char *shown = material.getImageTextureName(i);
            EXPECT_EQ(shown ? shown : "(null)", chain.imageName(m, i));
            EXPECT_EQ(material.getTextureFlags(i),
                      static_cast<unsigned>(Material::TEXTURE_BILINEAR));
            EXPECT_EQ(const_cast<Material &>(material).isTextureHidden(i), 0);
            // A material that inherits its texture must hand out the very same texture object as
            // the source, not a second one loaded from the same file.
            int source = chain.textureSource(m, i);
            EXPECT_EQ(material.getTexture(i), chain.materials[source]->getTexture(i));
        }
    }
    // Every image given and still shown is a texture of its own.
    for (int i = 0; i < CHAIN_TEXTURES; i++) {
        std::set<Texture *> images;
        for (int m = 0; m < static_cast<int>(chain.materials.size()); m++) {
            // Materials that merely inherit an image share its pointer by design and would look
            // like duplicates. Only the sources go into the set, where a failed insert means that
            // two images ended up in one texture.
            if (chain.textureSource(m, i) != m || chain.texture(m, i)[0] != '#')
                continue;
            Texture *texture = chain.materials[m]->getTexture(i);
            EXPECT_NE(texture, nullptr) << "material " << m << " texture " << i;
            EXPECT_TRUE(images.insert(texture).second) << "material " << m << " texture " << i;
        }
    }
}

} // namespace

class MaterialChainTest : public NULLBackEndFixture {};

// Parents are told their values before their children, so each child's decision is taken
// against its parent's final values, as when a library is loaded and objects change it.
TEST_F(MaterialChainTest, EveryGetterMatchesAWalkOfTheAncestors) {
    // The seed is fixed and the C++ standard defines this generator's sequence, so a failing trial
    // number points to the same chain on each run.
    std::mt19937 random(20261217);
    // Kept outside the loop, so image labels go on counting from one trial to the next.
    int images = 0;
    for (int trial = 0; trial < 400; trial++) {
        MaterialChainModel chain;
        int length = 1 + random() % 5;
        chain.materials.emplace_back(new Material());
        // All entries exist before any setter runs, because chainSet() and resolve() index this
        // vector by material number.
        chain.told.resize(length);
        Material &root = *chain.materials[0];
        root.setName("root");
        for (int i = 0; i < CHAIN_STATES; i++) {
            int value = random() % 3;
            root.addState(("state" + std::to_string(i)).c_str(), value);
            chain.told[0].states[i] = value;
        }
        for (int i = 0; i < CHAIN_PARAMETERS; i++) {
            vec4 value(0.5f * i, 0.0f, 1.0f, 0.0f);
            root.addParameter(("parameter" + std::to_string(i)).c_str(), value);
            chain.told[0].parameters[i] = value;
        }
        for (int i = 0; i < CHAIN_TEXTURES; i++) {
            Material::TextureRecord texture;
            texture.name = ("texture" + std::to_string(i)).c_str();
            root.addTexture(texture);
            root.setImageTextureName(i, "a.dds");
            chain.told[0].textures[i] = "a.dds";
        }
        // The children are created before any random call. Changes made to a parent afterwards
        // must therefore reach materials that already inherit from it.
        for (int m = 1; m < length; m++)
            chain.materials.emplace_back(chain.materials[m - 1]->inherit());
        for (int m = 0; m < length; m++) {
            for (int calls = random() % 7; calls > 0; calls--)
                chainSet(chain, m, random, images);
        }
        expectChain(chain, trial);
        // Stops after the first failing trial, as later ones would only bury its messages.
        if (testing::Test::HasFailure())
            break;
    }
}

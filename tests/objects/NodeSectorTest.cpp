// NodeSector over real mesh objects and stand-ins of the types that name mask images: the
// lists gathered from the hierarchy and its references (read back from the saved state by
// Python's struct module), loading through the null back end's cache, damaged states, and the
// file system's preloaded files that the clear operations drop.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "corelib/FileSystem.h"
#include "image/Image.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"
#include "world/NodeDummy.h"
#include "world/NodeReference.h"
#include "world/NodeSector.h"
#include "world/NodeSectorSource.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

// A node of any type that names a mesh file and a mask image, as the clutter and grass types do.
class SectorSource : public Node, public NodeSectorSource {
public:
    SectorSource(int type, std::string mesh, std::string mask = "")
        : Node(type), mesh(std::move(mesh)), mask(std::move(mask)) {}
    const char *getMeshName() const override { return mesh.c_str(); }
    const char *getMaskImageName() const override { return mask.c_str(); }

private:
    std::string mesh, mask;
};

} // namespace

// Node files by name, each built anew for every read.
class SectorWorld : public ObjectTestWorld {
public:
    Node *loadNode(const char *name) override {
        auto found = files.find(name);
        return found != files.end() ? found->second() : nullptr;
    }

    std::map<std::string, std::function<Node *()>> files;
};

namespace {

std::string sectorState(const Node &node) {
    Buffer buffer;
    EXPECT_EQ(node.saveState(buffer), 1);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

int sectorRestore(Node &node, const std::string &data) {
    Buffer buffer;
    buffer.write(data.data(), 1, data.size());
    buffer.seekSet(0);
    return node.restoreState(buffer);
}

// The lists of a saved state, one line per entry, read by Python.
std::string sectorLists(const Node &sector) {
    ProcessOptions options;
    options.input = sectorState(sector);
    ProcessResult python = runProgram({"python3", "-c", recordReader(R"py(
for i in range(take('i')[0]):
    print('mesh', text())
for i in range(take('i')[0]):
    print('texture', text(), take('i')[0])
for i in range(take('i')[0]):
    print('image', text())
)py")},
                                      options);
    EXPECT_EQ(python.status, 0) << python.output;
    return python.output;
}

// The lists part of a state as a writer makes it, followed by a plain node's base part.
struct SectorLists {
    std::vector<std::string> meshes;
    std::vector<std::pair<std::string, int>> textures;
    std::vector<std::string> images;

    std::string record() const {
        Buffer buffer;
        StateWriter out(buffer);
        out.i32(int(meshes.size()));
        for (const std::string &name : meshes)
            out.text(name.c_str());
        out.i32(int(textures.size()));
        for (const auto &[name, flags] : textures) {
            out.text(name.c_str());
            out.i32(flags);
        }
        out.i32(int(images.size()));
        for (const std::string &name : images)
            out.text(name.c_str());
        EXPECT_TRUE(out.ok);
        return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
    }
    std::string state() const { return record() + sectorState(NodeDummy()); }
};

} // namespace

class NodeSectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        std::string pattern = testing::TempDir() + "velorin-node-sector-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
    }
    void TearDown() override {
        engine_globals = saved;
        std::filesystem::remove_all(root);
    }

    std::string writeMesh(const char *name) {
        Mesh mesh;
        mesh.addBoxSurface(vec3(1.0f));
        std::string path = root + name;
        EXPECT_EQ(mesh.save(path.c_str()), 1) << path;
        return path;
    }
    std::string writeImage(const char *name) {
        Image image;
        EXPECT_EQ(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8), 1);
        std::string path = root + name;
        EXPECT_EQ(image.save(path.c_str()), 1) << path;
        return path;
    }

    EngineGlobals saved;
    NULLRenderManager manager;
    SectorWorld world;
    LogRecorder log;
    std::string root;
};

TEST_F(NodeSectorTest, ListsTheFilesOfItsHierarchyAndReferencesOnce) {
    std::string a = writeMesh("a.mesh"), b = writeMesh("b.mesh"), shelf = writeMesh("shelf.mesh");
    std::string cluster = writeMesh("cluster.mesh"), clutter = writeMesh("clutter.mesh");
    world.files["shelf.node"] = [&] {
        Node *root = new NodeDummy();
        root->addChild(new ObjectMesh(shelf.c_str()));
        root->addChild(new SectorSource(Node::OBJECT_GRASS, "", "shelf.tga"));
        return root;
    };

    std::unique_ptr<Node> made(Node::createNode(Node::NODE_SECTOR));
    NodeSector *sector = dynamic_cast<NodeSector *>(made.get());
    ASSERT_NE(sector, nullptr);
    Node *group = new NodeDummy();
    sector->addChild(new ObjectMesh(a.c_str()));
    sector->addChild(group);
    group->addChild(new ObjectMesh(a.c_str()));
    group->addChild(new ObjectMesh(b.c_str()));
    group->addChild(new ObjectMesh(a.c_str()));
    group->addChild(new ObjectMeshCluster(cluster.c_str()));
    group->addChild(new ObjectMeshClutter(clutter.c_str()));
    group->addChild(new SectorSource(Node::OBJECT_MESH_CLUTTER, "", "mask.tga"));
    group->addChild(new SectorSource(Node::WORLD_CLUTTER, "", "mask.tga"));
    group->addChild(new SectorSource(Node::WORLD_CLUTTER, "", "world.tga"));
    // Types that preload nothing of that kind, whatever they name.
    group->addChild(new SectorSource(Node::OBJECT_MESH_SKINNED, root + "skinned.mesh", "x.tga"));
    group->addChild(new SectorSource(Node::OBJECT_GRASS, root + "grass.mesh"));
    // The second reference to the file adds nothing.
    sector->addChild(new NodeReference("shelf.node"));
    group->addChild(new NodeReference("shelf.node"));
    ObjectMesh outside(writeMesh("outside.mesh").c_str());

    sector->updateMeshes();
    sector->updateImages();
    sector->updateTextures();
    EXPECT_EQ(sectorLists(*sector), "mesh " + a + "\nmesh " + b + "\nmesh " + cluster + "\nmesh " +
                                        clutter + "\nmesh " + shelf +
                                        "\nimage mask.tga\nimage world.tga\nimage shelf.tga\n");
    EXPECT_EQ(sector->loadMeshes(), 1);
    // Without a world manager the images have no handles, which never load.
    EXPECT_EQ(sector->loadImages(), 0);
    EXPECT_EQ(sector->loadTextures(), 1);

    // A rebuild follows the hierarchy as it is now.
    for (int i = group->getNumChilds() - 1; i >= 0; i--)
        delete group->getChild(i);
    sector->updateMeshes();
    sector->updateImages();
    EXPECT_EQ(sectorLists(*sector), "mesh " + a + "\nmesh " + shelf + "\nimage shelf.tga\n");
    Node::deleteHierarchy(made.release());
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

namespace {

// Appends an entry of that type to the material, naming the file when one is given.
void addTexture(Material *material, int type, const std::string &file, unsigned int flags) {
    Material::TextureRecord record;
    record.name = ("texture" + std::to_string(material->getNumTextures())).c_str();
    record.type = static_cast<signed char>(type);
    record.texture_flags = flags;
    int num = material->addTexture(record);
    ASSERT_NE(num, -1);
    if (!file.empty())
        material->setImageTextureName(num, file.c_str());
}

} // namespace

// The image textures of the surface materials, in the hierarchy and its references, once per
// file with the flags of the first entry met; other texture types, entries without a file and
// surfaces without a material add nothing.
TEST_F(NodeSectorTest, ListsTheImageTexturesOfItsObjectsSurfacesOnce) {
    const unsigned int bilinear = Material::TEXTURE_BILINEAR,
                       anisotropy = Material::TEXTURE_ANISOTROPY;
    std::string stone = writeImage("stone.tga"), metal = writeImage("metal.tga");
    std::string brick = writeImage("brick.tga"), sky = writeImage("sky.tga");
    addTexture(world["stone"], Material::TEXTURE_IMAGE, stone, bilinear);
    addTexture(world["stone"], Material::TEXTURE_ENVIRONMENT, sky, bilinear);
    addTexture(world["stone"], Material::TEXTURE_IMAGE, "", bilinear);
    addTexture(world["metal"], Material::TEXTURE_IMAGE, metal, anisotropy);
    addTexture(world["metal"], Material::TEXTURE_IMAGE, stone, anisotropy | 1);
    // "brick" inherits the list of "stone" and names a file of its own in the first entry.
    world["brick"]->setImageTextureName(0, brick.c_str());
    world.files["crate.node"] = [] {
        SurfaceObject *crate = new SurfaceObject({"lid", "side"});
        crate->setMaterial("brick", 0);
        crate->setMaterial("stone", 1);
        return crate;
    };

    NodeSector sector;
    SurfaceObject *car = new SurfaceObject({"body", "glass", "wheel"});
    car->setMaterial("metal", 0);
    sector.addChild(car);
    sector.addChild(new NodeReference("crate.node"));
    SurfaceObject outside({"body"});
    outside.setMaterial("stone", 0);
    sector.updateTextures();
    EXPECT_EQ(sectorLists(sector), "texture " + metal + " " + std::to_string(anisotropy) +
                                       "\ntexture " + stone + " " + std::to_string(anisotropy | 1) +
                                       "\ntexture " + brick + " " + std::to_string(bilinear) +
                                       "\n");
    EXPECT_EQ(sector.loadTextures(), 1);

    car->setMaterial(nullptr, 0);
    sector.updateTextures();
    EXPECT_EQ(sectorLists(sector), "texture " + brick + " " + std::to_string(bilinear) +
                                       "\ntexture " + stone + " " + std::to_string(bilinear) +
                                       "\n");
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
    // A node leaves its children behind: they would outlive the materials they name.
    for (int i = sector.getNumChilds() - 1; i >= 0; i--)
        delete sector.getChild(i);
}

// A restore takes a fresh handle for every name it reads; a clone shares the entries.
TEST_F(NodeSectorTest, StateAndCloneKeepTheLists) {
    std::string a = writeMesh("a.mesh"), b = writeMesh("b.mesh");
    std::string stone = writeImage("stone.tga"), metal = writeImage("metal.tga");
    SectorLists lists{{a, b}, {{stone, 5}, {metal, 0}}, {"mask.tga"}};
    NodeSector sector;
    ASSERT_EQ(sectorRestore(sector, lists.state()), 1);
    const std::string expected = "mesh " + a + "\nmesh " + b + "\ntexture " + stone +
                                 " 5\ntexture " + metal + " 0\nimage mask.tga\n";
    EXPECT_EQ(sectorLists(sector), expected);
    EXPECT_EQ(sectorState(sector).substr(0, lists.record().size()), lists.record());
    EXPECT_EQ(sector.loadMeshes() + sector.loadTextures(), 2);

    std::unique_ptr<Node> clone(sector.clone());
    EXPECT_EQ(sectorLists(*clone), expected);
    NodeSector *copy = static_cast<NodeSector *>(clone.get());
    EXPECT_EQ(copy->loadMeshes() + copy->loadTextures(), 2);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

// Every cut of the lists and a count far beyond the bytes fail with a message and leave the
// lists as they were.
TEST_F(NodeSectorTest, DamagedStatesChangeNothing) {
    engine_globals.render_manager = nullptr;
    SectorLists lists{{"a.mesh"}, {{"stone.dds", 1}}, {"mask.tga"}};
    NodeSector sector;
    ASSERT_EQ(sectorRestore(sector, lists.state()), 1);
    const std::string before = sectorLists(sector);
    std::string record = SectorLists{{"b.mesh", "c.mesh"}, {{"t.dds", 2}}, {"i.tga"}}.record();
    std::vector<std::string> damaged;
    for (size_t size = 0; size < record.size(); size++)
        damaged.push_back(record.substr(0, size));
    damaged.push_back(std::string("\xff\xff\xff\x7f", 4) + record.substr(4));
    damaged.push_back(std::string("\x00\x00\x00\x80", 4));
    for (const std::string &data : damaged) {
        log.clear();
        EXPECT_EQ(sectorRestore(sector, data), 0) << data.size();
        EXPECT_EQ(
            log.texts("we"),
            std::vector<std::string>{"NodeSector::restoreState(): unexpected end of stream\n"})
            << data.size();
    }
    EXPECT_EQ(sectorLists(sector), before);
}

namespace {

// The loader as the engine's service threads register it, without their thread.
struct SectorLoader : FileSystemLoader {
    SpinLock &getLoaderLock() override { return lock; }
    void stopLoader() override {}
    int getFrame() const override { return 0; }

    SpinLock lock;
};

struct SectorClearCase {
    const char *kind;
    std::function<SectorLists(std::vector<std::string>)> lists;
    void (NodeSector::*clear)(const Vector<NodeSector *> &);
};

} // namespace

// Each kind drops the preloaded files of its own list that no given sector lists.
TEST_F(NodeSectorTest, ClearDropsTheFilesNoOtherSectorLists) {
    const SectorClearCase cases[] = {
        {"meshes",
         [](auto names) {
             return SectorLists{names, {}, {}};
         },
         &NodeSector::clearMeshes},
        {"textures",
         [](auto names) {
             SectorLists lists;
             for (const std::string &name : names)
                 lists.textures.push_back({name, 0});
             return lists;
         },
         &NodeSector::clearTextures},
        {"images",
         [](auto names) {
             return SectorLists{{}, {}, names};
         },
         &NodeSector::clearImages},
    };
    engine_globals.render_manager = nullptr;
    std::filesystem::create_directory(root + "data");
    for (const char *name : {"x", "y", "z", "w"})
        std::ofstream(root + "data/" + name) << name;
    SectorLoader loader;
    FileSystem::setLoader(&loader);
    FileSystem filesystem("");
    ASSERT_EQ(filesystem.init(root.c_str(), (root + "data/").c_str()), 1);
    FileSystem::set(&filesystem);

    for (const SectorClearCase &c : cases) {
        NodeSector sector, y, z;
        ASSERT_EQ(sectorRestore(sector, c.lists({"x", "y", "z"}).state()), 1) << c.kind;
        ASSERT_EQ(sectorRestore(y, c.lists({"y"}).state()), 1) << c.kind;
        ASSERT_EQ(sectorRestore(z, c.lists({"z", "w"}).state()), 1) << c.kind;
        // 1 when the file was still queued, and queued again for the next round.
        auto preloaded = [&](const char *name) {
            int queued = filesystem.removeFile(name);
            EXPECT_EQ(filesystem.loadFile(name, 0, 0.0f), 1) << name;
            return queued;
        };
        for (const char *name : {"x", "y", "z", "w"})
            ASSERT_EQ(filesystem.loadFile(name, 0, 0.0f), 1) << name;

        Vector<NodeSector *> others;
        others.append(&y);
        others.append(nullptr);
        (sector.*c.clear)(others);
        EXPECT_EQ(
            std::vector<int>({preloaded("x"), preloaded("y"), preloaded("z"), preloaded("w")}),
            std::vector<int>({0, 1, 0, 1}))
            << c.kind;
        others.append(&z);
        (sector.*c.clear)(others);
        EXPECT_EQ(std::vector<int>({preloaded("x"), preloaded("y"), preloaded("z")}),
                  std::vector<int>({0, 1, 1}))
            << c.kind;
        others.clear();
        others.append(&sector);
        (sector.*c.clear)(others);
        EXPECT_EQ(preloaded("x") + preloaded("y") + preloaded("z"), 3) << c.kind;
        for (const char *name : {"x", "y", "z", "w"})
            filesystem.removeFile(name);
    }
    FileSystem::set(nullptr);
    FileSystem::setLoader(nullptr);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

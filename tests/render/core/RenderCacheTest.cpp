// The render manager's caches over a small tree of generated mesh and DDS files: loading by
// name, unique loads, the resolves through the file system's queue (driven by hand, no loader
// thread), the texture quality and stand-ins, the budgets and the commands.

#include "corelib/FileSystem.h"
#include "image/Image.h"
#include "render/core/NULLMeshSkinned.h"
#include "render/core/RenderCacheTable.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManagedTexture.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The file system's loader without its thread: queued files stay queued until the test reads
// them with process().
struct HeldLoader : FileSystemLoader {
    SpinLock &getLoaderLock() override { return lock; }
    void stopLoader() override {}
    int getFrame() const override { return 0; }
    SpinLock lock;
};

class RenderCacheTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        std::string pattern = testing::TempDir() + "velorin-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        fs::create_directory(root + "data");
        writeTexture("tex_1024.dds", 1024, 1024, 11);
        writeTexture("tex_300.dds", 300, 300, 9);
        writeTexture("tex_200.dds", 200, 200, 8);
        writeTexture("tex_128x64.dds", 128, 64, 8);
        writeTexture("tex_single.dds", 256, 256, 1);
        writeMesh("box.mesh");
        writeMesh("other.mesh");
        writeSkinned("body.smesh");
    }
    void TearDown() override {
        stopFileSystem();
        NULLBackEndFixture::TearDown();
        fs::remove_all(root);
    }

    std::string path(const char *name) const { return root + "data/" + name; }
    void writeTexture(const char *name, int width, int height, int mipmaps) {
        Image image;
        ASSERT_TRUE(image.create2D(width, height, Image::IMAGE_FORMAT_RGBA8, mipmaps));
        ASSERT_TRUE(image.save(path(name).c_str())) << name;
    }
    void writeMesh(const char *name) {
        Mesh mesh;
        mesh.addBoxSurface(vec3(2.0f, 2.0f, 2.0f));
        ASSERT_TRUE(mesh.save(path(name).c_str())) << name;
    }
    void writeSkinned(const char *name) {
        MeshSkinned mesh;
        mesh.addBone("root", -1);
        ASSERT_EQ(mesh.save(path(name).c_str()), 1) << name;
    }
    // The engine's file system over the tree, its queue held.
    void startFileSystem() {
        cwd = fs::current_path();
        fs::current_path(root);
        FileSystem::setLoader(&loader);
        filesystem = std::make_unique<FileSystem>("");
        ASSERT_EQ(filesystem->init(root.c_str(), (root + "data/").c_str()), 1);
        FileSystem::set(filesystem.get());
    }
    void stopFileSystem() {
        if (!filesystem)
            return;
        FileSystem::set(nullptr);
        filesystem.reset();
        FileSystem::setLoader(nullptr);
        fs::current_path(cwd);
    }
    void runCommand(std::vector<const char *> words) {
        std::vector<char *> argv;
        for (const char *word : words)
            argv.push_back(const_cast<char *>(word));
        console.commands.at(words[0]).command->run(int(argv.size()), argv.data(), nullptr);
    }

    std::string root;
    fs::path cwd;
    HeldLoader loader;
    std::unique_ptr<FileSystem> filesystem;
};

// One entry per name; a second load ignores its other arguments; the last reference releases
// the resource but keeps the entry for the next load of the name.
TEST_F(RenderCacheTest, OneEntryPerName) {
    RenderSharedPtr<MeshDynamic> a = manager.loadMeshDynamic("object_decal", 1);
    RenderSharedPtr<MeshDynamic> b = manager.loadMeshDynamic("object_decal", 2);
    RenderSharedPtr<MeshDynamic> other = manager.loadMeshDynamic("./object_decal", 2);
    EXPECT_EQ(a.getId(), b.getId());
    EXPECT_NE(other.getId(), a.getId()) << "names are compared byte by byte";
    EXPECT_EQ(a.getEntry()->getReferences(), 2);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(b.get()->getMode(), 1) << "the second load's mode is ignored";
    int id = a.getId();
    a.clear();
    b.clear();
    EXPECT_FALSE(manager.getTable<RenderManagedMeshDynamic>()[id].isLoaded());
    RenderSharedPtr<MeshDynamic> c = manager.loadMeshDynamic("object_decal", 3);
    EXPECT_EQ(c.getId(), id);
    EXPECT_EQ(c.getEntry()->getReferences(), 1);

    RenderSharedPtr<Texture> t0 = manager.loadTexture(path("tex_200.dds").c_str(), 0);
    RenderSharedPtr<Texture> t1 = manager.loadTexture(path("tex_200.dds").c_str(), 4096);
    EXPECT_EQ(t0.getId(), t1.getId());
    EXPECT_EQ(t1.getEntry()->getFlags(), 0);
}

// A unique load takes the first slot nothing refers to; the name of its entry is gone.
TEST_F(RenderCacheTest, UniqueLoadsReuseTheFirstUnreferencedSlot) {
    const std::string box = path("box.mesh");
    RenderSharedPtr<Mesh> kept = manager.loadMesh(path("other.mesh").c_str(), 0);
    RenderSharedPtr<Mesh> dropped = manager.loadMesh(box.c_str(), 0);
    int id = dropped.getId();
    dropped.clear();
    RenderSharedPtr<Mesh> unique = manager.loadMesh(box.c_str(), 1);
    EXPECT_EQ(unique.getId(), id);
    log.messages.clear();
    runCommand({"render_manager_list"});
    EXPECT_EQ(log.messages.find("box.mesh"), std::string::npos) << log.messages;
    EXPECT_NE(log.messages.find("other.mesh"), std::string::npos) << log.messages;
    RenderSharedPtr<Mesh> second = manager.loadMesh(box.c_str(), 1);
    EXPECT_NE(second.getId(), id) << "with every slot referenced a unique load appends";
    ASSERT_NE(unique.get(), nullptr);
    EXPECT_EQ(unique.get()->getNumSurfaces(), 1);
}

// With the file queued and not yet read, a normal resolve shows the stand-in and leaves the
// entry streaming; a forced one reads the file and leaves it loaded.
TEST_F(RenderCacheTest, PlaceholderThenForcedResolve) {
    startFileSystem();
    RenderSharedPtr<Texture> texture = manager.loadTexture("tex_1024.dds", 0);
    RenderManagedTexture *entry = texture.getEntry();
    ASSERT_NE(entry->getDummy(), nullptr);
    EXPECT_EQ(entry->getDummy()->getWidth(), 64);
    Texture *shown = texture.get();
    EXPECT_EQ(shown, entry->getDummy());
    EXPECT_EQ(entry->getState(), RenderManagedTexture::STATE_STREAMING);
    EXPECT_EQ(filesystem->checkFile("tex_1024.dds"), 1) << "the file is queued";

    // The loader's thread, until the forced resolve has its texture.
    std::atomic<bool> done = false;
    auto loader_thread = std::async(std::launch::async, [&] {
        while (!done)
            filesystem->process();
    });
    Texture *full = texture.getForce();
    done = true;
    loader_thread.wait();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getWidth(), 1024);
    EXPECT_EQ(entry->getState(), RenderManagedTexture::STATE_LOADED);
    EXPECT_EQ(entry->getBias(), 4) << "it starts at the stand-in's 64 x 64";
    for (int bias = 3; bias >= 0; bias--) {
        manager.update();
        EXPECT_EQ(full->getLod(), bias);
    }
}

// A file that leaves the file system after its read, before the waiting resolve took it (its
// block evicted or dropped by another reader), ends a forced resolve's wait: it is read at once.
TEST_F(RenderCacheTest, AForcedResolveDoesNotWaitForAFileThatLeftTheQueue) {
    startFileSystem();
    RenderSharedPtr<Texture> texture = manager.loadTexture("tex_1024.dds", 0);
    texture.get();
    ASSERT_EQ(filesystem->checkFile("tex_1024.dds"), 1);
    std::atomic<bool> done = false;
    auto loader_thread = std::async(std::launch::async, [&] {
        // Until the file is read (or already taken by the resolve).
        while (filesystem->checkFile("tex_1024.dds") && !filesystem->validateFile("tex_1024.dds"))
            filesystem->process();
        filesystem->removeFile("tex_1024.dds");
        // A resolve that starts only now queues the file again and waits for it, as with the
        // engine's loader thread, which never stops.
        while (!done)
            filesystem->process();
    });
    auto forced = std::async(std::launch::async, [&] { return texture.getForce(); });
    bool ready = forced.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    done = true;
    loader_thread.wait();
    ASSERT_TRUE(ready);
    Texture *full = forced.get();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getWidth(), 1024);
}

// A queued file whose read fails (it left the disk after it was queued) ends a forced resolve's
// wait: the texture is then the 2 x 2 placeholder of a file that cannot be read.
TEST_F(RenderCacheTest, AForcedResolveOfAFailedReadReturns) {
    startFileSystem();
    RenderSharedPtr<Texture> texture = manager.loadTexture("tex_1024.dds", 0);
    texture.get();
    ASSERT_EQ(filesystem->checkFile("tex_1024.dds"), 1);
    fs::remove(path("tex_1024.dds"));
    std::atomic<bool> done = false;
    auto loader_thread = std::async(std::launch::async, [&] {
        while (!done)
            filesystem->process();
    });
    auto forced = std::async(std::launch::async, [&] { return texture.getForce(); });
    bool ready = forced.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    done = true;
    loader_thread.wait();
    ASSERT_TRUE(ready);
    Texture *placeholder = forced.get();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getWidth(), 2);
    EXPECT_EQ(placeholder->getHeight(), 2);
    EXPECT_TRUE(texture.getEntry()->isLoaded());
}

// In one frame getInfo takes what get cached, while get after getInfo resolves again.
TEST_F(RenderCacheTest, HandlesCacheOneResultPerFrame) {
    startFileSystem();
    RenderSharedPtr<Texture> a = manager.loadTexture("tex_1024.dds", 0);
    RenderSharedPtr<Texture> b = a;
    Texture *placeholder = b.getInfo();
    EXPECT_EQ(b.getEntry()->getState(), RenderManagedTexture::STATE_PLACEHOLDER);
    b.get();
    EXPECT_EQ(b.getEntry()->getState(), RenderManagedTexture::STATE_STREAMING)
        << "get after getInfo reached the entry";
    EXPECT_EQ(a.get(), placeholder);
    engine_globals.frame += 5;
    int stamp = a.getEntry()->getStamp();
    a.getInfo();
    EXPECT_EQ(a.getEntry()->getStamp(), stamp + 5);
    a.get();
    a.getInfo();
    EXPECT_EQ(a.getEntry()->getStamp(), stamp + 5);
}

// Eight threads resolving one entry, through one shared handle and through copies of their own,
// read its file once and all get that mesh.
TEST_F(RenderCacheTest, ResolvesFromEightThreadsLoadOnce) {
    for (int round = 0; round < 10; round++) {
        RenderSharedPtr<Mesh> shared = manager.loadMesh(path("box.mesh").c_str(), 0);
        std::vector<RenderSharedPtr<Mesh>> own(8, shared);
        // The last round's release took the stand-in that the entry made when it was new.
        shared.getEntry()->makeDummy();
        Mesh *dummy = shared.getEntry()->getDummy();
        ASSERT_NE(dummy, nullptr);
        std::vector<Mesh *> got(8 * 3);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; t++) {
            threads.emplace_back([&, t] {
                Mesh *info = (t % 2 ? shared : own[t]).getInfo();
                got[t * 3] = (t % 2 ? own[t] : shared).get();
                got[t * 3 + 1] = (t % 3 ? shared : own[t]).getForce();
                got[t * 3 + 2] = info == dummy ? got[t * 3] : info;
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        Mesh *mesh = shared.getEntry()->getResource();
        ASSERT_TRUE(shared.getEntry()->isLoaded());
        EXPECT_NE(mesh, dummy);
        for (Mesh *result : got)
            EXPECT_EQ(result, mesh) << "round " << round;
        // Dropping every handle releases the mesh: the next round loads it anew.
    }
}

struct QualityCase {
    const char *file;
    int quality;
    int width; // of the loaded texture
    bool dummy;
};

// The texture quality skips top levels of mipmapped 2D files; small files get no stand-in; a
// single-level file drops its mipmap filter for linear.
TEST_F(RenderCacheTest, TextureQualityAndStandIns) {
    const QualityCase cases[] = {
        {"tex_1024.dds", 0, 256, true},    {"tex_300.dds", 0, 150, true},
        {"tex_200.dds", 1, 200, true},     {"tex_1024.dds", 1, 512, true},
        {"tex_1024.dds", 2, 1024, true},   {"tex_300.dds", 2, 300, true},
        {"tex_128x64.dds", 2, 128, false},
    };
    for (const QualityCase &c : cases) {
        ScopedVariable quality("render_textures", c.quality);
        makeNullRender();
        {
            RenderManagedTexture entry(path(c.file).c_str(), 0);
            EXPECT_EQ(entry.getDummy() != nullptr, c.dummy) << c.file;
            Texture *texture = entry.resolveForce();
            ASSERT_NE(texture, nullptr) << c.file;
            EXPECT_EQ(texture->getWidth(), c.width) << c.file << " at " << c.quality;
        }
        // The render writes its quality back as it goes: before the setting is put back.
        dropNullRender();
    }
    RenderManagedTexture single(path("tex_single.dds").c_str(), Texture::FILTER_TRILINEAR | 0x10);
    Texture *texture = single.resolveForce();
    EXPECT_EQ(single.getFlags(), Texture::FILTER_LINEAR | 0x10);
    EXPECT_EQ(texture->getFlags() & 0x7800, Texture::FILTER_LINEAR);
}

struct FadeCase {
    int quality;
    int width; // of the loaded texture
    int bias;  // the levels hidden at first: its stand-in is 64 x 64
};

// A texture with a stand-in starts sampled from the level of the stand-in's size and shows one
// level more per update, until all show.
TEST_F(RenderCacheTest, LoadedTexturesFadeInFromTheStandInsResolution) {
    const FadeCase cases[] = {{2, 1024, 4}, {1, 512, 3}, {0, 256, 2}};
    for (const FadeCase &c : cases) {
        ScopedVariable quality("render_textures", c.quality);
        makeNullRender();
        {
            RenderSharedPtr<Texture> handle = manager.loadTexture(path("tex_1024.dds").c_str(), 0);
            RenderManagedTexture *entry = handle.getEntry();
            // The entry outlives the last round's handle, without its stand-in: make it again.
            handle.getInfo();
            ASSERT_NE(entry->getDummy(), nullptr);
            Texture *texture = handle.getForce();
            ASSERT_EQ(texture->getWidth(), c.width) << c.quality;
            EXPECT_EQ(texture->getWidth() >> texture->getLod(), entry->getDummy()->getWidth());
            for (int bias = c.bias; bias > 0; bias--) {
                EXPECT_EQ(entry->getBias(), bias) << c.quality;
                EXPECT_EQ(texture->getLod(), bias) << c.quality;
                manager.update();
            }
            EXPECT_EQ(texture->getLod(), 0) << c.quality;
            manager.update();
            EXPECT_EQ(texture->getLod(), 0) << c.quality;
        }
        dropNullRender();
    }
}

TEST_F(RenderCacheTest, BudgetsAreShareOfTheGpuMemory) {
    using Table = RenderCacheTable<RenderManagedMesh>;
    EXPECT_EQ(Table::budget(1024, 4), 268435456u);
    EXPECT_EQ(Table::budget(1024, 2), 536870912u);
    EXPECT_EQ(Table::budget(4096, 4), 1073741824u);
    EXPECT_EQ(Table::budget(4096, 2), 2147483648u);
    EXPECT_EQ(Table::budget(0, 2), UINT64_MAX) << "an unknown memory evicts nothing";
}

// An idle mesh over budget goes back to its stand-in; one used lately, or within budget, stays.
TEST_F(RenderCacheTest, EvictionNeedsIdleFramesAndAnOverBudgetTable) {
    RenderSharedPtr<Mesh> mesh = manager.loadMesh(path("box.mesh").c_str(), 0);
    RenderManagedMesh *entry = mesh.getEntry();
    Mesh *dummy = entry->getDummy();
    ASSERT_NE(dummy, nullptr);
    mesh.getForce();
    // The null back end's meshes hold no graphics memory: the table's total stands for it.
    uint64_t total = 1;
    engine_globals.frame += 128;
    entry->update(&total, 0, 0);
    EXPECT_TRUE(entry->isLoaded()) << "128 frames idle is not yet too long";
    engine_globals.frame += 1;
    entry->update(&total, total, 0);
    EXPECT_TRUE(entry->isLoaded()) << "within budget";
    entry->update(&total, 0, 0);
    EXPECT_FALSE(entry->isLoaded());
    EXPECT_EQ(entry->getDummy(), dummy) << "the stand-in stays";
    // Without a file system to queue with, the next resolve reads the file at once.
    EXPECT_NE(mesh.get(), dummy);
    EXPECT_TRUE(entry->isLoaded());
}

// Only the first argument chooses; an unknown word anywhere reloads nothing.
TEST_F(RenderCacheTest, ReloadCommand) {
    RenderSharedPtr<Mesh> mesh = manager.loadMesh(path("box.mesh").c_str(), 0);
    RenderSharedPtr<Texture> texture = manager.loadTexture(path("tex_200.dds").c_str(), 0);
    Mesh *loaded_mesh = mesh.getForce();
    Texture *loaded_texture = texture.getForce();
    runCommand({"render_manager_reload", "texture", "mesh"});
    EXPECT_TRUE(mesh.getEntry()->isLoaded());
    EXPECT_EQ(mesh.getEntry()->getResource(), loaded_mesh);
    EXPECT_NE(texture.getEntry()->getState(), RenderManagedTexture::STATE_LOADED);
    (void)loaded_texture;
    runCommand({"render_manager_reload", "mesh", "textures"});
    EXPECT_NE(log.warnings.find("Available arguments are: mesh, texture\n"), std::string::npos);
    EXPECT_EQ(mesh.getEntry()->getResource(), loaded_mesh);
}

// A skinned mesh is read when its entry is made; a reload reads it again and gives the new mesh
// the animation instances its users hold ids of.
TEST_F(RenderCacheTest, SkinnedReloadKeepsTheAnimationInstances) {
    RenderSharedPtr<MeshSkinned> mesh = manager.loadMeshSkinned(path("body.smesh").c_str(), 0);
    ASSERT_TRUE(mesh.getEntry()->isLoaded());
    MeshSkinned *first = mesh.get();
    while (first->getNumInstances() < 3)
        first->addInstance();
    runCommand({"render_manager_reload", "mesh"});
    MeshSkinned *second = mesh.getEntry()->getResource();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getNumInstances(), 3);
}

// A reload replaces the resources it reaches: a handle that resolved earlier in the same frame
// resolves again after it instead of answering the deleted resource (the old addresses stay in
// the sanitizer's quarantine, so a stale answer cannot match the new one by chance).
TEST_F(RenderCacheTest, AReloadEndsTheResultsHandlesCachedInTheFrame) {
    RenderSharedPtr<Mesh> mesh = manager.loadMesh(path("box.mesh").c_str(), 0);
    RenderSharedPtr<MeshSkinned> skinned = manager.loadMeshSkinned(path("body.smesh").c_str(), 0);
    RenderSharedPtr<Texture> texture = manager.loadTexture(path("tex_200.dds").c_str(), 0);
    const struct {
        const char *name;
        std::function<void()> reload;
    } reloads[] = {
        {"reloadMesh", [&] { manager.reloadMesh(mesh.getId()); }},
        {"reloadMeshSkinned", [&] { manager.reloadMeshSkinned(skinned.getId()); }},
        {"reloadTexture", [&] { manager.reloadTexture(texture.getId()); }},
        {"render_manager_reload", [&] { runCommand({"render_manager_reload"}); }},
    };
    for (const auto &c : reloads) {
        ASSERT_NE(mesh.getForce(), nullptr);
        ASSERT_NE(skinned.getForce(), nullptr);
        ASSERT_NE(texture.getForce(), nullptr);
        c.reload();
        Mesh *reloaded_mesh = mesh.getForce();
        MeshSkinned *reloaded_skinned = skinned.getForce();
        Texture *reloaded_texture = texture.getForce();
        EXPECT_EQ(reloaded_mesh, mesh.getEntry()->getResource()) << c.name;
        EXPECT_EQ(reloaded_skinned, skinned.getEntry()->getResource()) << c.name;
        EXPECT_EQ(reloaded_texture, texture.getEntry()->getResource()) << c.name;
    }
}

// The manager's functions of one kind, their results as untyped pointers.
struct CacheKindCase {
    const char *kind;
    std::function<int()> load;                        // the id of a new entry; its handle is gone
    std::function<void(int)> retain, release, reload; // no reload for streamed textures
    std::function<int(int)> is_loaded;
    std::function<const void *(int)> force, info, get; // no info for streamed textures
    bool info_loads;   // the kind has no stand-in: the placeholder resolve loads
    bool reload_loads; // a loaded entry is loaded again by its reload
};

template <class Type>
std::function<const void *(int)> cacheResolve(RenderManager &m, Type *(RenderManager::*f)(int)) {
    return [&m, f](int id) -> const void * { return (m.*f)(id); };
}

std::function<void(int)> cacheCall(RenderManager &m, void (RenderManager::*f)(int)) {
    return [&m, f](int id) { (m.*f)(id); };
}

std::function<int(int)> cacheTest(RenderManager &m, int (RenderManager::*f)(int)) {
    return [&m, f](int id) { return (m.*f)(id); };
}

// Every kind's functions by id: nothing for an id without an entry; references counted by id;
// the three resolves and the reload move the entry as the kind says.
TEST_F(RenderCacheTest, PerKindFunctionsById) {
    using M = RenderManager;
    RenderManager &m = manager;
    const std::string mesh = path("box.mesh"), skinned = path("body.smesh"),
                      texture = path("tex_1024.dds"), stream = path("tex_200.dds");
    const CacheKindCase cases[] = {
        {"mesh", [&] { return m.loadMesh(mesh.c_str(), 0).getId(); }, cacheCall(m, &M::retainMesh),
         cacheCall(m, &M::releaseMesh), cacheCall(m, &M::reloadMesh),
         cacheTest(m, &M::isMeshLoaded), cacheResolve(m, &M::forceMesh),
         cacheResolve(m, &M::getMeshInfo), cacheResolve(m, &M::getMesh), false, true},
        {"skinned mesh", [&] { return m.loadMeshSkinned(skinned.c_str(), 0).getId(); },
         cacheCall(m, &M::retainMeshSkinned), cacheCall(m, &M::releaseMeshSkinned),
         cacheCall(m, &M::reloadMeshSkinned), cacheTest(m, &M::isMeshSkinnedLoaded),
         cacheResolve(m, &M::forceMeshSkinned), cacheResolve(m, &M::getMeshSkinnedInfo),
         cacheResolve(m, &M::getMeshSkinned), true, true},
        {"dynamic mesh", [&] { return m.loadMeshDynamic("object_volume_sphere", 0).getId(); },
         cacheCall(m, &M::retainMeshDynamic), cacheCall(m, &M::releaseMeshDynamic),
         cacheCall(m, &M::reloadMeshDynamic), cacheTest(m, &M::isMeshDynamicLoaded),
         cacheResolve(m, &M::forceMeshDynamic), cacheResolve(m, &M::getMeshDynamicInfo),
         cacheResolve(m, &M::getMeshDynamic), true, true},
        {"texture", [&] { return m.loadTexture(texture.c_str(), 0).getId(); },
         cacheCall(m, &M::retainTexture), cacheCall(m, &M::releaseTexture),
         cacheCall(m, &M::reloadTexture), cacheTest(m, &M::isTextureLoaded),
         cacheResolve(m, &M::forceTexture), cacheResolve(m, &M::getTextureInfo),
         cacheResolve(m, &M::getTexture), false, false},
        {"streamed texture", [&] { return m.loadTextureStream(stream.c_str(), 0).getId(); },
         cacheCall(m, &M::retainTextureStream), cacheCall(m, &M::releaseTextureStream), nullptr,
         cacheTest(m, &M::isTextureStreamLoaded), cacheResolve(m, &M::forceTextureStream), nullptr,
         cacheResolve(m, &M::getTextureStream), false, false},
    };
    for (const CacheKindCase &c : cases) {
        for (int id : {-1, 1000}) {
            c.retain(id);
            c.release(id);
            if (c.reload)
                c.reload(id);
            EXPECT_EQ(c.is_loaded(id), 0) << c.kind;
            EXPECT_EQ(c.force(id), nullptr) << c.kind;
            if (c.info) {
                EXPECT_EQ(c.info(id), nullptr) << c.kind;
            }
            EXPECT_EQ(c.get(id), nullptr) << c.kind;
        }
        // The entry outlives its last handle; a reference by id keeps it loaded.
        int id = c.load();
        c.retain(id);
        if (c.info) {
            EXPECT_NE(c.info(id), nullptr) << c.kind;
            EXPECT_EQ(c.is_loaded(id), c.info_loads) << c.kind;
        }
        // Without a file system to queue with, a normal resolve reads the file at once.
        const void *got = c.get(id);
        ASSERT_NE(got, nullptr) << c.kind;
        EXPECT_EQ(c.is_loaded(id), 1) << c.kind;
        EXPECT_EQ(c.force(id), got) << c.kind;
        if (c.reload) {
            c.reload(id);
            EXPECT_EQ(c.is_loaded(id), c.reload_loads) << c.kind;
        }
        c.force(id);
        c.retain(id);
        c.release(id);
        EXPECT_EQ(c.is_loaded(id), 1) << c.kind << ": one reference is left";
        c.release(id);
        EXPECT_EQ(c.is_loaded(id), 0) << c.kind << ": the last reference released it";
    }
}

struct EditorReloadCase {
    const char *name;
    int editor;   // the editor is loaded
    int idle;     // frames since the texture was last resolved
    int off_turn; // frames past the entry's turn
    bool touched; // the file's time moves on
    bool reloaded;
};

// In the editor, a texture in use whose file changed is read again when its turn of the
// eviction pass comes (one slot index out of 128 per frame): its new stand-in shows at once.
TEST_F(RenderCacheTest, EditorReloadsAChangedTextureInUse) {
    const EditorReloadCase cases[] = {
        {"touched, in use, its turn", 1, 0, 0, true, true},
        {"used 127 frames ago", 1, 127, 0, true, true},
        {"idle for 128 frames", 1, 128, 0, true, false},
        {"not its turn", 1, 0, 1, true, false},
        {"not touched", 1, 0, 0, false, false},
        {"no editor", 0, 0, 0, true, false},
    };
    for (size_t i = 0; i < std::size(cases); i++)
        writeTexture(("edit_" + std::to_string(i) + ".dds").c_str(), 256, 256, 9);
    startFileSystem();
    int n = 0;
    for (const EditorReloadCase &c : cases) {
        std::string name = "edit_" + std::to_string(n++) + ".dds";
        host.editor_loaded = c.editor;
        RenderSharedPtr<Texture> texture = manager.loadTexture(name.c_str(), 0);
        RenderManagedTexture *entry = texture.getEntry();
        // The entry's turn: the frame is its slot index modulo 128.
        engine_globals.frame = 1024 + texture.getId() + c.off_turn;
        engine_globals.frame -= c.idle;
        ASSERT_NE(entry->resolveForce(), nullptr) << c.name;
        engine_globals.frame += c.idle;
        if (c.touched) {
            fs::path file = path(name.c_str());
            fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
        }
        log.messages.clear();
        manager.update();
        EXPECT_EQ(log.messages.find("Reloading \"" + name + "\" texture\n") != std::string::npos,
                  c.reloaded)
            << c.name << ": " << log.messages;
        EXPECT_EQ(entry->isLoaded(), !c.reloaded) << c.name;
        if (!c.reloaded)
            continue;
        EXPECT_EQ(entry->getState(), RenderManagedTexture::STATE_PLACEHOLDER) << c.name;
        EXPECT_EQ(texture.get(), entry->getDummy()) << c.name << ": the file streams in again";
        filesystem->process();
        engine_globals.frame += 128;
        ASSERT_NE(texture.get(), entry->getDummy()) << c.name << ": the file has arrived";
        log.messages.clear();
        manager.update();
        EXPECT_TRUE(entry->isLoaded()) << c.name;
        EXPECT_EQ(log.messages, "") << c.name << ": the new time was noted";
    }
}

// A streamed texture whose file changed is released; its next resolve streams it again.
TEST_F(RenderCacheTest, EditorReleasesAChangedStreamedTexture) {
    startFileSystem();
    host.editor_loaded = 1;
    RenderStreamPtr<Texture> texture = manager.loadTextureStream("tex_200.dds", 0);
    engine_globals.frame = 1024 + texture.getId();
    ASSERT_NE(texture.getEntry()->resolveForce(), nullptr);
    fs::path file = path("tex_200.dds");
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
    manager.update();
    EXPECT_NE(log.messages.find("Reloading \"tex_200.dds\" texture\n"), std::string::npos);
    EXPECT_FALSE(texture.getEntry()->isLoaded());
    EXPECT_EQ(texture.get(), nullptr) << "queued again, not yet read";
    EXPECT_EQ(filesystem->checkFile("tex_200.dds"), 1);
}

// A skinned mesh that counts the makings of its buffers.
struct CacheCountingSkinned : NULLMeshSkinned {
    explicit CacheCountingSkinned(int &created) : created(created) {}
    void create() override { created++; }
    int &created;
};

struct CacheCountingManager : NULLRenderManager {
    int created = 0;

protected:
    MeshSkinned *create_mesh_skinned() override { return new CacheCountingSkinned(created); }
};

// A skinned mesh loaded by name gets its buffers at once; a reload makes them again only while
// meshes are made at once.
TEST_F(RenderCacheTest, SkinnedMeshBuffers) {
    for (int create_meshes : {0, 1}) {
        ScopedVariable variable("render_manager_create_meshes", create_meshes);
        CacheCountingManager counting;
        engine_globals.render_manager = &counting;
        {
            RenderSharedPtr<MeshSkinned> mesh =
                counting.loadMeshSkinned(path("body.smesh").c_str(), 0);
            EXPECT_EQ(counting.created, 1) << create_meshes;
            counting.reloadMeshSkinned(mesh.getId());
            EXPECT_EQ(counting.created, 1 + create_meshes);
        }
        engine_globals.render_manager = &manager;
    }
}

TEST_F(RenderCacheTest, InfoOnAnEmptyCache) {
    log.messages.clear();
    runCommand({"render_manager_info"});
    std::string zero = String::memory(0).get();
    EXPECT_EQ(log.messages, "Mesh:              0/0    " + zero + "\nMeshSkinned:       0/0    " +
                                zero + "\nMeshDynamic:       0/0    " + zero +
                                "\nTextureManaged:    0/0    " + zero +
                                "\nTextureStream:     0/0    " + zero + "\n");
}

} // namespace

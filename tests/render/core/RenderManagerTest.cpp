// The render manager: the factory's objects, the texture and render-target creators (their
// descriptions, the sRGB rule of createTexture, and refusals that are logged and give null while
// the frame goes on), the registry of render-object handles and the console commands.

#include "render/core/NULLFlash.h"
#include "tests/support/SwfWriter.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "math/MathConstants.h"
#include "render/core/NULLAppWindow.h"
#include "render/core/NULLBillboards.h"
#include "render/core/NULLGrass.h"
#include "render/core/NULLGui.h"
#include "render/core/NULLMesh.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/core/NULLMeshSkinned.h"
#include "render/core/NULLParticles.h"
#include "render/core/NULLQuery.h"
#include "render/core/NULLShader.h"
#include "render/core/NULLTerrain.h"
#include "render/core/NULLTexture.h"
#include "render/core/NULLTextureRender.h"
#include "render/core/RenderPtr.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Exercises the render manager's creators, handle registry and console commands without a graphics
// device, through the fixture's null manager. Creator tests pass requests in and compare the
// objects that come out; refusal tests use a manager whose creation hooks hand out textures and
// targets that fail while a shared count lasts. Registry tests rest on
// engine_globals.render_manager, because a handle joins whichever manager that pointer names when
// the handle is made. Tests that redirect this pointer set it back to the fixture's manager before
// the manager they put there is destroyed.
class RenderManagerTest : public NULLBackEndFixture {};

// Whether the factory's object is of the null class, deleting it.
template <class Null, class Base>
bool managerMadeNull(Base *object) {
    // Ownership is taken before the cast, so the object is deleted whether or not the type
    // matches. A null object also gives false, since dynamic_cast of null is null.
    std::unique_ptr<Base> owned(object);
    return dynamic_cast<Null *>(object) != nullptr;
}

TEST_F(RenderManagerTest, TheNullFactoryMakesNullObjects) {
    EXPECT_EQ(manager.init(), 1);
    EXPECT_TRUE(managerMadeNull<NULLShader>(manager.createShader()));
    EXPECT_TRUE(managerMadeNull<NULLQuery>(manager.createQuery()));
    EXPECT_TRUE(managerMadeNull<NULLMesh>(manager.createMesh()));
    EXPECT_TRUE(managerMadeNull<NULLMeshSkinned>(manager.createMeshSkinned()));
    EXPECT_TRUE(managerMadeNull<NULLTerrain>(manager.createTerrain()));
    EXPECT_TRUE(managerMadeNull<NULLGrass>(manager.createGrass()));
    EXPECT_TRUE(managerMadeNull<NULLParticles>(manager.createParticles()));
    EXPECT_TRUE(managerMadeNull<NULLBillboards>(manager.createBillboards()));
    EXPECT_TRUE(managerMadeNull<NULLAppWindow>(manager.createAppWindow()));
    EXPECT_TRUE(managerMadeNull<NULLRender>(manager.createRender()));

    // The last two products take an argument, so they are held here instead of going through
    // managerMadeNull: the mode and the movie's state must be read before the object is deleted.
    std::unique_ptr<MeshDynamic> mesh(manager.createMeshDynamic(2));
    EXPECT_NE(dynamic_cast<NULLMeshDynamic *>(mesh.get()), nullptr);
    EXPECT_EQ(mesh->getMode(), 2);
    std::unique_ptr<Flash> flash(manager.createFlash("intro.swf"));
    EXPECT_NE(dynamic_cast<NULLFlash *>(flash.get()), nullptr);
    // No such file: the movie is not loaded and shows nothing.
    EXPECT_EQ(flash->isLoaded(), 0);
    EXPECT_EQ(flash->getWidth(), 0);
    // A movie without frames has nothing to clamp to but 0, so asking for frame 5 must still read
    // back as 0.
    flash->setFrame(5);
    EXPECT_EQ(flash->getFrame(), 0);
}

// The movie header's twips give pixels; the current frame stays within the movie's frames.
TEST(FlashMovie, SizeInPixelsAndClampedFrames) {
    // A pixel is 20 twips: 12810 / 20 = 640.5, which is cut to 640 and not rounded up, and 9600 /
    // 20 = 480 exactly.
    NULLFlash movie(writeEmptyMovie(testing::TempDir() + "sized_movie.swf", 12810, 9600, 24.0f,
                                    30).c_str());
    EXPECT_EQ(movie.getWidth(), 640); // 640.5 pixels
    EXPECT_EQ(movie.getHeight(), 480);
    EXPECT_EQ(movie.getNumFrames(), 30);
    EXPECT_EQ(movie.getFrameRate(), 24.0f);
    // Pairs of the frame asked for and the frame expected. With 30 frames the last index is 29, so
    // 30 gives 29 and -1 gives 0; 1 << 30 checks that a huge value clamps as well and does not
    // wrap round.
    const int frames[][2] = {{0, 0}, {12, 12}, {29, 29}, {30, 29}, {-1, 0}, {1 << 30, 29}};
    for (const auto &f : frames) {
        movie.setFrame(f[0]);
        EXPECT_EQ(movie.getFrame(), f[1]) << f[0];
    }
}

// Without a path the GUI takes the default skin directory; a path is passed on as it is.
TEST_F(RenderManagerTest, TheGuiTakesTheDefaultSkinWithoutAPath) {
    std::unique_ptr<Gui> gui(manager.createGui(nullptr));
    EXPECT_NE(dynamic_cast<NULLGui *>(gui.get()), nullptr);
    EXPECT_STREQ(gui->getPath(), "core/gui/");
    gui.reset(manager.createGui("skins/dark/"));
    EXPECT_STREQ(gui->getPath(), "skins/dark/");
    // An empty string is still a path. The default directory depends on the pointer being null,
    // not on the text being empty.
    gui.reset(manager.createGui(""));
    EXPECT_STREQ(gui->getPath(), "");
}

// One setting of render_use_srgb with the flags asked for; made is what a texture from
// createTexture must then report. The sRGB bit is the lowest one: with the variable at 0, 0x1011
// becomes 0x1010 and the other bits stay.
struct SrgbCase {
    const char *name;
    int use_srgb;
    int flags;
    int made;
};

// createTexture alone drops the sRGB bit while render_use_srgb is 0.
TEST_F(RenderManagerTest, OnlyCreateTextureDropsSrgbWhileItIsOff) {
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    const SrgbCase cases[] = {
        {"off", 0, 1, 0},
        {"off, other flags kept", 0, 0x1011, 0x1010},
        {"on", 1, 1, 1},
        {"on, other flags kept", 1, 0x1011, 0x1011},
    };
    auto &use_srgb = consoleVariable<ConsoleVariableBool>("render_use_srgb");
    // The variable's value is kept and put back after the loop, so the test leaves it as found.
    // The loop checks with EXPECT, which carries on after a failure, so a mismatch does not skip
    // the restore.
    const int saved = *use_srgb.get();
    for (const SrgbCase &c : cases) {
        use_srgb.set(c.use_srgb);
        std::unique_ptr<Texture> from_image(manager.createTexture(image, c.flags));
        // The same flags go through createTexture2D as a contrast: it must hand them on untouched
        // even while the variable is 0, hence the comparison with c.flags and not c.made.
        std::unique_ptr<Texture> plain(
            manager.createTexture2D(4, 4, Texture::FORMAT_RGBA8, c.flags));
        EXPECT_EQ(from_image->getFlags(), c.made) << c.name;
        EXPECT_EQ(plain->getFlags(), c.flags) << c.name;
    }
    use_srgb.set(saved);
}

// A creator call with the description its texture must report. Dimensions a type does not use are
// expected as 1, and a cube reports its six faces as layers.
struct CreatorCase {
    const char *name;
    std::function<Texture *(RenderManager &)> create;
    int type;
    int width, height, depth, layers;
    int format;
};

TEST_F(RenderManagerTest, TextureCreatorsMakeWhatTheyAreAskedFor) {
    Image image;
    // The texture takes its type, size and format from the image: this 8x4x2 DXT5 image must come
    // out of createTexture as a 3D texture, though the call names no type.
    image.create3D(8, 4, 2, Image::IMAGE_FORMAT_DXT5);
    const CreatorCase cases[] = {
        {"image", [&](RenderManager &m) { return m.createTexture(image, 0); }, Texture::TEXTURE_3D,
         8, 4, 2, 1, Texture::FORMAT_DXT5},
        {"2D", [](RenderManager &m) { return m.createTexture2D(32, 16, Texture::FORMAT_R16F, 0); },
         Texture::TEXTURE_2D, 32, 16, 1, 1, Texture::FORMAT_R16F},
        {"3D", [](RenderManager &m) { return m.createTexture3D(8, 8, 4, Texture::FORMAT_RG8, 0); },
         Texture::TEXTURE_3D, 8, 8, 4, 1, Texture::FORMAT_RG8},
        {"cube",
         [](RenderManager &m) { return m.createTextureCube(64, 64, Texture::FORMAT_D24, 0); },
         Texture::TEXTURE_CUBE, 64, 64, 1, 6, Texture::FORMAT_D24},
        {"2D array",
         [](RenderManager &m) {
             return m.createTexture2DArray(16, 8, 5, Texture::FORMAT_RGBA8, 0);
         },
         Texture::TEXTURE_2D_ARRAY, 16, 8, 1, 5, Texture::FORMAT_RGBA8},
    };
    for (const CreatorCase &c : cases) {
        std::unique_ptr<Texture> texture(c.create(manager));
        // This check is an ASSERT because the lines below dereference the texture; a null one ends
        // the test here instead of crashing it.
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->getType(), c.type) << c.name;
        EXPECT_EQ(texture->getWidth(), c.width) << c.name;
        EXPECT_EQ(texture->getHeight(), c.height) << c.name;
        EXPECT_EQ(texture->getDepth(), c.depth) << c.name;
        EXPECT_EQ(texture->getNumLayers(), c.layers) << c.name;
        EXPECT_EQ(texture->getFormat(), c.format) << c.name;
    }

    // A texture image wraps a texture made from the image. The flags given to the wrapper must
    // arrive at the texture inside it, which is why they are read back through getTexture().
    std::unique_ptr<TextureImage> held(manager.createTextureImage(image, Texture::FILTER_LINEAR));
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->getTexture(), nullptr);
    EXPECT_EQ(held->getTexture()->getFormat(), Texture::FORMAT_DXT5);
    EXPECT_EQ(held->getTexture()->getFlags(), Texture::FILTER_LINEAR);

    std::unique_ptr<TextureRender> targets[] = {
        std::unique_ptr<TextureRender>(manager.createTextureRender2D(32, 16, 0x2)),
        std::unique_ptr<TextureRender>(manager.createTextureRender3D(8, 8, 4, 0)),
        std::unique_ptr<TextureRender>(manager.createTextureRenderCube(64, 64, 0)),
        std::unique_ptr<TextureRender>(manager.createTextureRender2DArray(16, 8, 3, 0)),
    };
    // types and layers run parallel to targets, so entry i of all three describes the same render
    // target and a new target needs an entry in each, and a higher loop bound.
    const int types[] = {TextureRender::TEXTURE_RENDER_2D, TextureRender::TEXTURE_RENDER_3D,
                         TextureRender::TEXTURE_RENDER_CUBE,
                         TextureRender::TEXTURE_RENDER_2D_ARRAY};
    // The flat and 3D targets have one layer, the cube has its six faces and the array has the 3
    // layers it was asked for.
    const int layers[] = {1, 1, 6, 3};
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(targets[i], nullptr) << i;
        EXPECT_EQ(targets[i]->getType(), types[i]) << i;
        EXPECT_EQ(targets[i]->getNumLayers(), layers[i]) << i;
    }
    EXPECT_EQ(targets[0]->getFlags(), 0x2);
    EXPECT_EQ(targets[1]->getDepth(), 4);
}

/* A back end that refuses to create the textures and render targets it makes while refusals
 * are left, and has no texture images to give at all.
 */
class RefusingTexture : public NULLTexture {
public:
    // The count is held by reference, so all textures and targets of one manager draw on the same
    // number. It must therefore outlive any creation call made on the object.
    explicit RefusingTexture(int &refusals) : refusals(refusals) {}
    // A return of 0 is how a back end reports failure. The null texture's own create does not run
    // for a refused call, so a refused texture stays undescribed.
    int create(const Image &image, int flags) override {
        return refuse() ? 0 : NULLTexture::create(image, flags);
    }
    int create2D(int w, int h, int format, int flags) override {
        return refuse() ? 0 : NULLTexture::create2D(w, h, format, flags);
    }
    int create3D(int w, int h, int d, int format, int flags) override {
        return refuse() ? 0 : NULLTexture::create3D(w, h, d, format, flags);
    }
    int createCube(int w, int h, int format, int flags) override {
        return refuse() ? 0 : NULLTexture::createCube(w, h, format, flags);
    }
    int create2DArray(int w, int h, int layers, int format, int flags) override {
        return refuse() ? 0 : NULLTexture::create2DArray(w, h, layers, format, flags);
    }

private:
    // Uses up one refusal per call. The first test stops the decrement at 0, so the count does not
    // go negative: starting from 1, the first call refuses and leaves 0, and later calls succeed.
    bool refuse() { return refusals > 0 && refusals-- > 0; }
    int &refusals;
};

// The render-target counterpart of RefusingTexture, with the same rule: a refused call returns 0
// before the null target records anything, and takes one from the count it shares with the
// textures.
class RefusingTarget : public NULLTextureRender {
public:
    explicit RefusingTarget(int &refusals) : refusals(refusals) {}
    int create2D(int w, int h, int flags) override {
        return refuse() ? 0 : NULLTextureRender::create2D(w, h, flags);
    }
    int create3D(int w, int h, int d, int flags) override {
        return refuse() ? 0 : NULLTextureRender::create3D(w, h, d, flags);
    }
    int createCube(int w, int h, int flags) override {
        return refuse() ? 0 : NULLTextureRender::createCube(w, h, flags);
    }
    int create2DArray(int w, int h, int layers, int flags) override {
        return refuse() ? 0 : NULLTextureRender::create2DArray(w, h, layers, flags);
    }

private:
    bool refuse() { return refusals > 0 && refusals-- > 0; }
    int &refusals;
};

// With refusals at its default of 0, textures and render targets are made as by the null manager.
// Setting the count makes that many of the next creations fail, whichever of the two kinds they
// are.
class RefusingManager : public NULLRenderManager {
public:
    int refusals = 0;

protected:
    Texture *create_texture() override { return new RefusingTexture(refusals); }
    // Here the hook itself gives null, so the creator has no object to call at all. This covers a
    // different failure from a create call that returns 0, and it does not use up the count.
    TextureImage *create_texture_image() override { return nullptr; }
    TextureRender *create_texture_render() override { return new RefusingTarget(refusals); }
};

// The creators return three different pointer types; void * lets one table hold them all, since
// each converts to it and null stays null.
struct RefusalCase {
    std::function<void *(RenderManager &)> create;
    const char *message;
};

// Each creator logs what it could not create and gives null; nothing is left behind.
TEST_F(RenderManagerTest, RefusedCreationsAreLoggedAndGiveNull) {
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    RefusingManager refusing;
    // More than the table can use up: nine of its ten cases take one refusal each, and the texture
    // image fails without taking any. A count that ran out would let a later case succeed.
    refusing.refusals = 1000;
    const RefusalCase cases[] = {
        {[&](RenderManager &m) { return m.createTexture(image, 0); },
         "RenderManager::createTexture(): can't create texture\n"},
        {[](RenderManager &m) { return m.createTexture2D(4, 4, 3, 0); },
         "RenderManager::createTexture2D(): can't create texture\n"},
        {[](RenderManager &m) { return m.createTexture3D(4, 4, 4, 3, 0); },
         "RenderManager::createTexture3D(): can't create texture\n"},
        {[](RenderManager &m) { return m.createTextureCube(4, 4, 3, 0); },
         "RenderManager::createTextureCube(): can't create texture\n"},
        {[](RenderManager &m) { return m.createTexture2DArray(4, 4, 2, 3, 0); },
         "RenderManager::createTexture2DArray(): can't create texture\n"},
        {[&](RenderManager &m) { return m.createTextureImage(image, 0); },
         "RenderManager::createTextureImage(): can't create textureimage\n"},
        {[](RenderManager &m) { return m.createTextureRender2D(4, 4, 0); },
         "RenderManager::createTextureRender2D(): can't create texturerender\n"},
        {[](RenderManager &m) { return m.createTextureRender3D(4, 4, 4, 0); },
         "RenderManager::createTextureRender3D(): can't create texturerender\n"},
        {[](RenderManager &m) { return m.createTextureRenderCube(4, 4, 0); },
         "RenderManager::createTextureRenderCube(): can't create texturerender\n"},
        {[](RenderManager &m) { return m.createTextureRender2DArray(4, 4, 2, 0); },
         "RenderManager::createTextureRender2DArray(): can't create texturerender\n"},
    };
    for (const RefusalCase &c : cases) {
        // The log is emptied for each case because the whole error text is compared: a second
        // message, or one left from the case before, would fail the check.
        log.clear();
        EXPECT_EQ(c.create(refusing), nullptr) << c.message;
        EXPECT_EQ(log.errors, c.message);
    }
}

/* A frame texture the back end refuses is null and logged; the frame goes on, and the same
 * texture asked for in the next frame is made. An image rendered into a refused target stays
 * empty.
 */
TEST_F(RenderManagerTest, AFrameGoesOnAfterARefusedCreation) {
    RefusingManager refusing;
    // The render asks the engine's current manager for its textures, so the refusing one is
    // installed before the window and the render are made.
    engine_globals.render_manager = &refusing;
    makeWindow(640, 360);
    NULLRender &r = makeNullRender();
    // Set after the render exists, so that nothing created during its set-up can use up the single
    // refusal. The next texture request takes it, and the same request after the frame finds the
    // count at 0 and succeeds.
    refusing.refusals = 1;
    log.clear();
    EXPECT_EQ(r.createTextureDeferred(640, 360), nullptr);
    EXPECT_EQ(log.errors, "RenderManager::createTexture2D(): can't create texture\n");
    r.beginFrame();
    r.update();
    r.renderWorld();
    r.endFrame();
    std::unique_ptr<Texture> texture(r.createTextureDeferred(640, 360));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), 640);

    refusing.refusals = 1;
    // When the render asks the host for a target, this hook passes the latest recorded request on
    // to the refusing manager. The refusal set just above thus hits the target that renderImage2D
    // needs.
    host.make_target = [&] {
        const FakeHost::Target &asked = host.targets.back();
        return refusing.createTextureRender2D(asked.width, asked.height, asked.flags);
    };
    Image image;
    r.renderImage2D(mat4_identity, mat4_identity, image, 64, 32, "", 0);
    // The image was empty before the call and must still be: a refused target must not leave it
    // with a size but no picture. The frame below shows that the render stays usable afterwards.
    EXPECT_FALSE(image.isLoaded());
    EXPECT_TRUE(log.has("RenderManager::createTextureRender2D(): can't create texturerender\n"));
    r.beginFrame();
    r.renderWorld();
    r.endFrame();
    // The engine must stop pointing at the local manager before it goes out of scope at the end of
    // the test.
    engine_globals.render_manager = &manager;
}

// A minimal handle that joins the registry when built, leaves it when destroyed and counts the
// lost-device calls that reach it.
class RegistryProbe : public RenderPtrBase {
public:
    RegistryProbe() { add_render_ptr(); }
    ~RegistryProbe() override { remove_render_ptr(); }
    void lost() override { losses++; }
    int losses = 0;
};

TEST_F(RenderManagerTest, TheRegistryHoldsTheLiveHandlesThatALostDeviceReaches) {
    EXPECT_EQ(manager.getNumRenderPtrs(), 0);
    {
        RegistryProbe first;
        RegistryProbe second;
        EXPECT_EQ(manager.getNumRenderPtrs(), 2);
        // Two losses in a row show that a handle stays registered after the first one: each probe
        // must count 2, not 1.
        manager.deviceLost();
        manager.deviceLost();
        EXPECT_EQ(first.losses, 2);
        EXPECT_EQ(second.losses, 2);
    }
    EXPECT_EQ(manager.getNumRenderPtrs(), 0);
    // Without a manager, handles are simply not registered.
    engine_globals.render_manager = nullptr;
    // Made while there is no manager but destroyed at the end of the test, when the engine has one
    // again. Removal must therefore cope with a handle that did not join any registry.
    RegistryProbe unregistered;
    engine_globals.render_manager = &manager;
    EXPECT_EQ(manager.getNumRenderPtrs(), 0);
}

// A handle leaves the manager it joined, whichever manager the engine has by then; a manager
// that goes before its handles lets them go (ASan sees no use of it afterwards).
TEST_F(RenderManagerTest, HandlesLeaveTheManagerTheyJoined) {
    // Joins the fixture's manager, which is still the engine's at this point. The orphan is
    // declared outside the block so that it can outlive the manager it will join.
    auto joined_first = std::make_unique<RegistryProbe>();
    std::unique_ptr<RegistryProbe> orphan;
    {
        NULLRenderManager other;
        engine_globals.render_manager = &other;
        RegistryProbe stays;
        orphan = std::make_unique<RegistryProbe>();
        EXPECT_EQ(other.getNumRenderPtrs(), 2);
        // The engine now points at the other manager, yet this handle must leave the fixture's:
        // that count drops to 0 while the other stays at 2. Leaving through the engine's current
        // pointer would get this wrong.
        joined_first.reset();
        EXPECT_EQ(manager.getNumRenderPtrs(), 0);
        EXPECT_EQ(other.getNumRenderPtrs(), 2);
        other.deviceLost();
        EXPECT_EQ(stays.losses, 1);
        EXPECT_EQ(orphan->losses, 1);
        engine_globals.render_manager = &manager;
    }
    // Its manager was destroyed at the end of the block with this handle still registered. The
    // handle must have been told to forget it, or this destructor would reach into a dead object.
    // The probe made next shows that the fixture's registry still works.
    orphan.reset();
    RegistryProbe later;
    EXPECT_EQ(manager.getNumRenderPtrs(), 1);
}

TEST_F(RenderManagerTest, ConsoleCommandsComeAndGoWithTheManager) {
    // The commands are copied into a map of name to help text and compared whole, so an extra
    // command fails the test just as a missing one does.
    std::map<std::string, std::string> helps;
    for (const auto &[name, entry] : console.commands)
        helps[name] = entry.help;
    EXPECT_EQ(helps, (std::map<std::string, std::string>{
                         {"render_manager_info", "print render manager information"},
                         {"render_manager_list", "print render manager files"},
                         {"render_manager_reload", "reload render manager's resources"}}));

    log.clear();
    console.run("render_manager_info");
    // The text for zero bytes comes from the same formatter, so the expected lines do not depend
    // on how memory sizes are written.
    const std::string memory = String::memory(0).get();
    EXPECT_EQ(log.texts("m"),
              (std::vector<std::string>{"Mesh:              0/0    " + memory + "\n",
                                        "MeshSkinned:       0/0    " + memory + "\n",
                                        "MeshDynamic:       0/0    " + memory + "\n",
                                        "TextureManaged:    0/0    " + memory + "\n",
                                        "TextureStream:     0/0    " + memory + "\n"}));

    log.clear();
    // Arguments follow the argv convention: the first entry is the command's name and is included
    // in the count. The arrays are writable because run takes char pointers. The bad word is
    // \"meshes\", which must not pass for \"mesh\".
    char name[] = "render_manager_reload", texture[] = "texture", other[] = "meshes";
    char *bad[] = {name, texture, other};
    console.commands.at("render_manager_reload").command->run(3, bad, nullptr);
    EXPECT_EQ(log.warnings, "Available arguments are: mesh, texture\n");
    log.clear();
    char *good[] = {name, texture};
    console.commands.at("render_manager_reload").command->run(2, good, nullptr);
    EXPECT_EQ(log.warnings, "");

    // A manager made while another console is attached gives its commands back to it.
    RecordingConsole other_console;
    {
        NULLRenderManager second;
        EXPECT_EQ(other_console.commands.size(), 3u);
    }
    EXPECT_EQ(other_console.commands.size(), 0u);
}

} // namespace

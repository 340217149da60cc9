// Render-object handles: shared ownership and serials of RenderSmartPtr, the move of RenderPtr,
// what a lost device does to each kind of held object, and RenderClearPtr deleting its target.

#include "render/core/RenderPtr.h"
#include "render/core/NULLBillboards.h"
#include "render/core/NULLGrass.h"
#include "render/core/NULLGui.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/core/NULLParticles.h"
#include "render/core/NULLTerrain.h"
#include "render/core/NULLTexture.h"
#include "render/core/NULLTextureRender.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What happened to the held objects, in order.
using PtrEvents = std::vector<std::string>;

template <class Base>
class PtrProbe : public Base {
public:
    template <class... Args>
    PtrProbe(PtrEvents &events, const char *name, Args... args)
        : Base(args...), events(events), name(name) {}
    ~PtrProbe() override { events.push_back(name + " deleted"); }
    void destroy() override {
        events.push_back(name + " destroyed");
        Base::destroy();
    }

private:
    PtrEvents &events;
    std::string name;
};

class RenderPtrTest : public NULLBackEndFixture {
protected:
    PtrEvents events;
};

TEST_F(RenderPtrTest, SmartHandlesShareTheirObjectAndItsSerial) {
    using Smart = RenderSmartPtr<Billboards>;
    {
        Smart a(new PtrProbe<NULLBillboards>(events, "X"));
        Smart b(new PtrProbe<NULLBillboards>(events, "Y"));
        EXPECT_EQ(b.getSerial(), a.getSerial() + 1);
        a = a;
        EXPECT_EQ(events, PtrEvents{});
        // B gives up Y, its only owner, and takes X with A's serial.
        b = a;
        EXPECT_EQ(events, PtrEvents{"Y deleted"});
        EXPECT_EQ(b.get(), a.get());
        EXPECT_EQ(b.getSerial(), a.getSerial());
        {
            Smart c(a);
            EXPECT_EQ(c.getSerial(), a.getSerial());
            a = Smart();
            EXPECT_EQ(a.get(), nullptr);
        }
        EXPECT_EQ(events, PtrEvents{"Y deleted"});
        EXPECT_EQ(manager.getNumRenderPtrs(), 2);
    }
    // X goes with the last of A, B and C.
    EXPECT_EQ(events, (PtrEvents{"Y deleted", "X deleted"}));
    EXPECT_EQ(manager.getNumRenderPtrs(), 0);
}

TEST_F(RenderPtrTest, AHandleMovesItsObject) {
    RenderPtr<Grass> a(new PtrProbe<NULLGrass>(events, "A"));
    RenderPtr<Grass> b(new PtrProbe<NULLGrass>(events, "B"));
    b = std::move(a);
    EXPECT_EQ(events, PtrEvents{"B deleted"});
    EXPECT_EQ(a.get(), nullptr);
    RenderPtr<Grass> c(std::move(b));
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_NE(c.get(), nullptr);
    EXPECT_EQ(manager.getNumRenderPtrs(), 3);
    c.set(nullptr);
    EXPECT_EQ(events, (PtrEvents{"B deleted", "A deleted"}));
}

// The object's graphics resources go and it stays; an empty handle does nothing.
TEST_F(RenderPtrTest, ALostDeviceReachesEveryKindOfHeldObject) {
    RenderSmartPtr<MeshDynamic> mesh(new PtrProbe<NULLMeshDynamic>(events, "mesh", 0));
    RenderSmartPtr<Billboards> billboards(new PtrProbe<NULLBillboards>(events, "billboards"));
    RenderSmartPtr<Terrain> terrain(new PtrProbe<NULLTerrain>(events, "terrain"));
    RenderPtr<Grass> grass(new PtrProbe<NULLGrass>(events, "grass"));
    RenderPtr<Particles> particles(new PtrProbe<NULLParticles>(events, "particles"));
    RenderPtr<TextureRender> target(new PtrProbe<NULLTextureRender>(events, "target"));
    RenderSmartPtr<Terrain> empty_smart;
    RenderPtr<Gui> empty;
    manager.deviceLost();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (PtrEvents{"billboards destroyed", "grass destroyed", "mesh destroyed",
                                 "particles destroyed", "target destroyed", "terrain destroyed"}));
    EXPECT_NE(target.get(), nullptr);
}

// A GUI releases what it made on the device; a held image's texture is made again on next use.
TEST_F(RenderPtrTest, ALostDeviceReleasesGuiAndImageTextures) {
    class GuiProbe : public NULLGui {
    public:
        void destroy(int release) override { releases.push_back(release); }
        std::vector<int> releases;
    };
    auto *gui = new GuiProbe();
    RenderPtr<Gui> gui_handle(gui);
    Image image;
    image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    RenderPtr<TextureImage> image_handle(new NULLTextureImage(image, Texture::FILTER_LINEAR));
    Texture *texture = image_handle->getTexture();
    ASSERT_NE(texture, nullptr);
    manager.deviceLost();
    EXPECT_EQ(gui->releases, std::vector<int>{0});
    Texture *again = image_handle->getTexture();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getWidth(), 8);
    EXPECT_EQ(again->getFlags(), Texture::FILTER_LINEAR);
}

// A cleared target goes at the loss; its handle deletes nothing more.
TEST_F(RenderPtrTest, AClearHandleDeletesItsTargetWhenTheDeviceIsLost) {
    {
        RenderClearPtr<TextureRender> target(new PtrProbe<NULLTextureRender>(events, "target"));
        manager.deviceLost();
        EXPECT_EQ(events, (PtrEvents{"target destroyed", "target deleted"}));
        EXPECT_EQ(target.get(), nullptr);
        manager.deviceLost();
    }
    EXPECT_EQ(events, (PtrEvents{"target destroyed", "target deleted"}));
}

} // namespace

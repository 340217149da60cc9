// The image dialog on the null back end (a 1280 x 720 Gui): the channel views of an RGBA image
// made by ImageMagick against numpy slices of the same file, mip level 2 magnified against a
// numpy resampling of the level Image made, the fitting zoom of large and small images, the
// texts of 2D and cube images, a file that does not load, zoom presets and the right-button
// drag (tests/gui/scripts/image_views.py).

#include "gui/WidgetComboBox.h"
#include "gui/WidgetDialogImage.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetSprite.h"
#include "tests/gui/GuiWidgetFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test drives one dialog on the fixture's Gui through its setters, its combo boxes or mouse
// frames, renders a frame, and then checks the getters or the pixels of the sprite. Pixel tests
// write their input to a temporary folder, let the script compute the expected bytes there, and
// compare those with level 0 of the shown image. The folder is made anew for each test and deleted
// after it, so no test depends on the files of another.
const std::string IMAGE_VIEWS = VELORIN_SOURCE_DIR "/tests/gui/scripts/image_views.py";

class WidgetDialogImageTest : public GuiWidgetFixture {
protected:
    WidgetDialogImageTest() : GuiWidgetFixture(0) {}

    void SetUp() override {
        GuiWidgetFixture::SetUp();
        gui.setSize(1280, 720);
        // mkdtemp replaces the six X in place, so the template must end with them and the buffer
        // must be writable; afterwards the string holds the real folder name.
        std::string pattern = testing::TempDir() + "velorin-image-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
        dialog.setPosition(400, 200);
        gui.addChild(&dialog, GUI_ALIGN_OVERLAP);
        frame(1270, 710, 0);
    }
    void TearDown() override {
        gui.removeChild(&dialog);
        std::filesystem::remove_all(folder);
    }

    // The ASSERT leaves only this helper: a failing program is recorded with its output, but the
    // calling test goes on.
    static void run(const std::vector<std::string> &args) {
        ProcessResult done = runProgram(args);
        ASSERT_EQ(done.status, 0) << done.output;
    }
    // A file that can't be opened reads as an empty string, so comparing it with a loaded image
    // fails instead of stopping the test.
    static std::string bytes(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Takes level 0 alone, without further mip levels: 256 x 256 RGBA8 gives 262144 bytes, the
    // same raw layout as the .rgba files.
    static std::string bytes(const Image &image) {
        return std::string(reinterpret_cast<const char *>(image.getPixels()),
                           image.getMipmapSize(0));
    }
    // A 256 x 256 RGBA file whose four channels differ everywhere.
    std::string gradients() {
        const std::string path = folder + "gradients.png";
        // Alpha runs from 0.25 to about 0.74, so no pixel is fully clear or opaque and dropping
        // alpha shows everywhere. At i = 10, j = 30 it is 0.25 + 0.5 * (70 % 64) / 64, about
        // 0.297. PNG32 forces four 8-bit channels in the file.
        run({"convert", "-size", "256x256", "xc:black", "-alpha", "set", "-channel", "R", "-fx",
             "i/w", "-channel", "G", "-fx", "j/h", "-channel", "B", "-fx", "(i*j)/(w*h)",
             "-channel", "A", "-fx", "0.25+0.5*((i+2*j)%64)/64", "+channel",
             "PNG32:" + path});
        return path;
    }
    void toggle(int channel, int on) {
        dialog.getChannelIcon(channel)->setToggled(on);
        frame(1270, 710, 0);
    }

    std::string folder;
    // Built on the base class's gui and, as a member of the derived class, destroyed before it.
    WidgetDialogImage dialog{&gui};
};

} // namespace

TEST_F(WidgetDialogImageTest, ChannelViewsEqualNumpySlices) {
    const std::string path = gradients();
    // Writes the expected .rgba files that the comparisons below read, so it has to run first.
    run({"/usr/bin/python3", IMAGE_VIEWS, "toggles", path, folder});
    dialog.setTexture(path.c_str());
    EXPECT_STREQ(dialog.getTexture(), path.c_str());
    EXPECT_STREQ(dialog.getTypeText(), "2D RGBA8");
    EXPECT_STREQ(dialog.getSizeText(), "256x256");
    // rfind with position 0 is a test for a prefix; the text after the parenthesis is left open.
    EXPECT_EQ(std::string(dialog.getNameText()).rfind("gradients.png (", 0), 0u)
        << dialog.getNameText();
    for (int i = 0; i < WidgetDialogImage::NUM_CHANNELS; i++)
        EXPECT_NE(dialog.getChannelIcon(i)->getParent(), nullptr) << i;
    const Image &shown = dialog.getSprite()->getImage();
    ASSERT_EQ(shown.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(bytes(shown), bytes(folder + "all.rgba"));
    toggle(0, 0);
    EXPECT_EQ(bytes(dialog.getSprite()->getImage()), bytes(folder + "no_red.rgba"));
    // Red is still off from the step above, so with green and blue off as well alpha alone is
    // left.
    toggle(1, 0);
    toggle(2, 0);
    EXPECT_EQ(bytes(dialog.getSprite()->getImage()), bytes(folder + "alpha.rgba"));
    // The colours come back before alpha goes off, which leaves exactly the three of them for the
    // opaque view.
    for (int c : {0, 1, 2})
        toggle(c, 1);
    toggle(3, 0);
    EXPECT_EQ(bytes(dialog.getSprite()->getImage()), bytes(folder + "opaque.rgba"));
    toggle(3, 1);
}

TEST_F(WidgetDialogImageTest, MipLevelTwoMagnified) {
    Image image;
    ASSERT_TRUE(image.load(gradients().c_str()));
    ASSERT_TRUE(image.createMipmaps());
    dialog.setImage(image);
    EXPECT_STREQ(dialog.getTexture(), "");
    WidgetComboBox *levels = dialog.getMipmapComboBox();
    // 256 halves down to 1 in nine levels (256, 128, 64, 32, 16, 8, 4, 2, 1), so the last item is
    // 8.
    ASSERT_EQ(levels->getNumItems(), 9);
    EXPECT_STREQ(levels->getItemText(8), "8");
    levels->setCurrentItem(2);
    // The item is set by code, so the click callback is run by hand to stand for the user's
    // choice.
    levels->runCallback(GUI_CLICKED);
    frame(1270, 710, 0);
    const Image &shown = dialog.getSprite()->getImage();
    // The view keeps the size of level 0: each of the 64 pixels across level 2 covers 4 pixels
    // here.
    ASSERT_EQ(shown.getWidth(), 256);
    ASSERT_EQ(shown.getHeight(), 256);
    ASSERT_EQ(image.getWidth(2), 64);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the script reads the file.
    std::ofstream(folder + "level.rgba", std::ios::binary)
        .write(reinterpret_cast<const char *>(image.getPixels(2)),
               std::streamsize(image.getMipmapSize(2)));
    run({"/usr/bin/python3", IMAGE_VIEWS, "level", folder + "level.rgba", "64", "64", "256",
         folder + "expected.rgba"});
    const std::string expected = bytes(folder + "expected.rgba"), ours = bytes(shown);
    ASSERT_EQ(ours.size(), expected.size());
    int far = 0;
    // Counts bytes more than 1 apart, which leaves room for rounding. The casts to unsigned char
    // matter where char is signed: 127 against 128 would otherwise differ by 255.
    for (size_t i = 0; i < ours.size(); i++)
        far += std::abs(int((unsigned char)ours[i]) - int((unsigned char)expected[i])) > 1;
    EXPECT_EQ(far, 0);
}

TEST_F(WidgetDialogImageTest, FittingZoomsAndTexts) {
    const struct {
        int type, side;
        const char *type_text, *size_text;
    } cases[] = {
        {Image::IMAGE_2D, 4096, "2D RGBA8", "4096x4096"},
        {Image::IMAGE_2D, 64, "2D RGBA8", "64x64"},
        {Image::IMAGE_CUBE, 32, "Cube RGBA8", "32x32"},
    };
    // One dialog takes all the cases in turn, so the small images also check that the zoom returns
    // to 1 after the 4096 one.
    for (const auto &c : cases) {
        Image image;
        if (c.type == Image::IMAGE_CUBE)
            ASSERT_TRUE(image.createCube(c.side, c.side, Image::IMAGE_FORMAT_RGBA8));
        else
            ASSERT_TRUE(image.create2D(c.side, c.side, Image::IMAGE_FORMAT_RGBA8));
        dialog.setImage(image);
        frame(1270, 710, 0);
        EXPECT_STREQ(dialog.getTypeText(), c.type_text);
        EXPECT_STREQ(dialog.getSizeText(), c.size_text);
        // The dialog holds a 2D image even for a cube; only the type text still says Cube.
        EXPECT_EQ(dialog.getImage().getType(), Image::IMAGE_2D) << c.side;
        if (c.side == 4096) {
            EXPECT_LT(dialog.getZoom(), 1.0f);
            // The view and the rest of the dialog fit on the Gui.
            EXPECT_LE(dialog.getHeight(), 720);
            EXPECT_LE(dialog.getWidth(), 1280);
        } else {
            EXPECT_EQ(dialog.getZoom(), 1.0f) << c.side;
            EXPECT_STREQ(dialog.getZoomComboBox()->getItemText(0), "100%");
        }
    }
}

TEST_F(WidgetDialogImageTest, AFileThatDoesNotLoad) {
    // Has to exist before setTexture, whose error it records.
    LogRecorder log;
    dialog.setTexture((folder + "missing.png").c_str());
    EXPECT_TRUE(log.hasError("WidgetDialogImage::setTexture(): can't load \"" + folder +
                             "missing.png\" image\n"))
        << log.errors;
    EXPECT_STREQ(dialog.getTexture(), "");
    EXPECT_FALSE(dialog.getImage().isLoaded());
    // Without an image the scroll box has no parent, so it is not part of the dialog.
    EXPECT_EQ(dialog.getScrollBox()->getParent(), nullptr);
    EXPECT_EQ(dialog.getZoom(), 1.0f);
    EXPECT_STREQ(dialog.getZoomComboBox()->getItemText(0), "100%");
}

// Presets by the combo; a right-button drag of 50 pixels down in one frame multiplies the
// zoom by 1.5; the zoom stays in 6 % .. 1600 %.
TEST_F(WidgetDialogImageTest, PresetsAndTheRightDrag) {
    Image image;
    ASSERT_TRUE(image.create2D(64, 64, Image::IMAGE_FORMAT_RGBA8));
    dialog.setImage(image);
    frame(1270, 710, 0);
    WidgetComboBox *zooms = dialog.getZoomComboBox();
    zooms->setCurrentItem(6);
    zooms->runCallback(GUI_CLICKED);
    frame(1270, 710, 0);
    EXPECT_FLOAT_EQ(dialog.getZoom(), 5.0f);
    // Item 0 carries the text of the current zoom, while the items after it are the presets.
    EXPECT_STREQ(zooms->getItemText(0), "500%");
    zooms->setCurrentItem(4);
    zooms->runCallback(GUI_CLICKED);
    frame(1270, 710, 0);
    EXPECT_FLOAT_EQ(dialog.getZoom(), 1.0f);

    // The dialog has appeared; inside the view (the image is in its middle).
    gui.update(5.0f);
    frame(1270, 710, 0);
    WidgetScrollBox &view = *dialog.getScrollBox();
    const int x = view.getScreenPositionX() + view.getWidth() / 2;
    const int y = view.getScreenPositionY() + 10;
    // A left click focuses the view (a pan by nothing).
    click(x, y);
    // The button goes down at the starting point first, so the next frame holds the whole movement
    // of 50 pixels.
    frame(x, y, App::BUTTON_RIGHT);
    frame(x, y + 50, App::BUTTON_RIGHT);
    frame(x, y + 50, 0);
    EXPECT_FLOAT_EQ(dialog.getZoom(), 1.5f);
    EXPECT_STREQ(zooms->getItemText(0), "150%");
    EXPECT_EQ(zooms->getCurrentItem(), 0);
    // Up by 150 in a frame: a factor below 0, the zoom's floor.
    frame(1270, 710, 0);
    // Read again because the zoom has changed since x and y were taken. Starting 40 below the
    // middle gives the upward drag more room.
    const int mid = view.getScreenPositionX() + view.getWidth() / 2;
    const int bottom = view.getScreenPositionY() + view.getHeight() / 2 + 40;
    click(mid, bottom);
    frame(mid, bottom, App::BUTTON_RIGHT);
    frame(mid, bottom - 150, App::BUTTON_RIGHT);
    frame(mid, bottom - 150, 0);
    // The floor is 1/16, the 6 % of the rounded text.
    EXPECT_FLOAT_EQ(dialog.getZoom(), 0.0625f);

    // A left drag pans: the view moves against the mouse (the bars count 1/32 pixel). At 1000 %
    // the image is taller than the Gui leaves the view.
    zooms->setCurrentItem(7);
    zooms->runCallback(GUI_CLICKED);
    frame(1270, 710, 0);
    gui.update(5.0f);
    frame(1270, 710, 0);
    const int px = view.getScreenPositionX() + view.getWidth() / 2;
    const int py = view.getScreenPositionY() + view.getHeight() / 2;
    const int before = view.getVScrollValue();
    // Makes sure there are 20 pixels to scroll back; otherwise the bar would stop at its start and
    // the distance checked below would be wrong.
    ASSERT_GE(before, 20 * view.getScrollScale());
    click(px, py);
    frame(px, py, App::BUTTON_LEFT);
    frame(px, py + 20, App::BUTTON_LEFT);
    frame(px, py + 20, 0);
    // With 32 steps to a pixel, 20 pixels down lower the value by 640.
    EXPECT_EQ(view.getVScrollValue(), before - 20 * view.getScrollScale());

    // Only the first element names its type; the second is converted to it.
    for (const auto &[item, zoom] : {std::pair<int, float>{1, 0.1f}, {7, 10.0f}}) {
        zooms->setCurrentItem(item);
        zooms->runCallback(GUI_CLICKED);
        frame(1270, 710, 0);
        EXPECT_FLOAT_EQ(dialog.getZoom(), zoom);
    }
}

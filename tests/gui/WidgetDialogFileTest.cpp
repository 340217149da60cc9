// The file dialog on the null back end over a fixture tree made in a temporary directory: the
// listing against Python's sorted os.listdir, the paths against os.path.normpath walked back
// to the deepest existing directory (tests/gui/scripts/file_tree.py); then the cases one by
// one: the filter, dot names, type-ahead, Return on a directory and on a file, tabs as text,
// polling, previews of images, large files and directories, and the system file browser
// (a recording xdg-open first on PATH).

#include "gui/WidgetButton.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetDialogFile.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetSprite.h"
#include "gui/WidgetTabBox.h"
#include "platform/AppWindow.h"
#include "tests/gui/GuiWidgetFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string FILE_TREE = VELORIN_SOURCE_DIR "/tests/gui/scripts/file_tree.py";

// Splits the output into one entry per line, with no empty entry after the last newline. The exit
// status is not looked at here; callers assert it first.
std::vector<std::string> fileLines(const ProcessResult &done) {
    std::vector<std::string> lines;
    std::istringstream in(done.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each test gets its own directory tree and a dialog over it. root ends with a slash, so names are
// simply appended to it. The dialog is held by pointer so that it can be made after the tree and
// destroyed before the tree is deleted.
class WidgetDialogFileTest : public GuiWidgetFixture {
protected:
    WidgetDialogFileTest() : GuiWidgetFixture(1 << GUI_CLICKED) {}

    void SetUp() override {
        GuiWidgetFixture::SetUp();
        gui.setSize(800, 600);
        // mkdtemp writes the unique name over the six X characters in place, so it needs the
        // string's own buffer. On failure the assertion leaves SetUp before anything is made.
        std::string pattern = testing::TempDir() + "velorin-file-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Links in the temporary path are resolved here, so that the paths the tests expect can be
        // compared as plain text.
        root = std::filesystem::canonical(pattern).string() + "/";
        for (const char *dir : {"sub/deeper/", "Zed/", ".hidden_dir/", "empty/"})
            std::filesystem::create_directories(root + dir);
        // The directories must exist by now, as opening sub/inner.txt does not create sub. Each
        // file holds the single byte x, which Previews expects as "Size: 1B". The names mix upper
        // and lower case, dot names, a missing extension and two-byte UTF-8 letters.
        for (const char *file : {"tex.png", "test.png", "a.png", "b.PNG", "c.tga", "B.txt",
                                 ".hidden", "noext", "\xc3\xa9t\xc3\xa9.txt", "sub/inner.txt"})
            std::ofstream(root + file) << "x";
        dialog = std::make_unique<WidgetDialogFile>(&gui);
        gui.addChild(dialog.get(), GUI_ALIGN_OVERLAP);
        events.watch(*dialog, "D", 1 << GUI_CLICKED);
        frame(790, 590, 0);
    }
    void TearDown() override {
        // The gui lets go of the dialog before it is destroyed, and the tree goes last, when no
        // dialog is left to look at it.
        gui.removeChild(dialog.get());
        dialog.reset();
        std::filesystem::remove_all(root);
    }

    std::vector<std::string> listed() const {
        std::vector<std::string> items;
        WidgetListBox *list = dialog->getListBox();
        for (int i = 0; i < list->getNumItems(); i++)
            items.push_back(list->getItemText(i));
        return items;
    }
    std::string currentItem() const {
        WidgetListBox *list = dialog->getListBox();
        // A negative index means that nothing is selected and is returned as an empty string,
        // since there is no item to ask for its text.
        return list->getCurrentItem() < 0 ? "" : list->getItemText(list->getCurrentItem());
    }
    // Text typed into the file-name line, then Return there.
    Events typeAndReturn(const char *text) {
        // The frame between typing and Return lets the list select the matching file, which Return
        // then uses: "inn" ends up as inner.txt. Events of that first frame are dropped, and the
        // caller gets those of the frame after Return.
        WidgetEditLine *line = dialog->getFileEditLine();
        line->setFocus();
        line->setText(text);
        frame(790, 590, 0);
        app.setKeyState(App::KEY_RETURN, 1);
        gui.keyPress(App::KEY_RETURN);
        app.setKeyState(App::KEY_RETURN, 0);
        return frame(790, 590, 0);
    }

    AppWindow app{1};
    std::string root;
    std::unique_ptr<WidgetDialogFile> dialog;
};

} // namespace

TEST_F(WidgetDialogFileTest, ListingEqualsPython) {
    dialog->setPath(root.c_str());
    EXPECT_STREQ(dialog->getPath(), root.c_str());
    ProcessResult done = runProgram({"/usr/bin/python3", FILE_TREE, "list", root});
    ASSERT_EQ(done.status, 0) << done.output;
    EXPECT_EQ(listed(), fileLines(done));
    // Directories carry the folder icon, files the page.
    EXPECT_EQ(dialog->getListBox()->getItemTexture(0), 0);
    EXPECT_EQ(dialog->getListBox()->getItemTexture(dialog->getListBox()->getNumItems() - 1), 1);
}

TEST_F(WidgetDialogFileTest, PathsLeadToTheDeepestExistingDirectory) {
    const std::vector<std::string> texts = {
        root + "sub/missing/deeper/", root + "sub/deeper/", "../", "/../../", root + "noext/x/",
        "sub/./deeper/../", "../Zed/", "/",
    };
    std::vector<std::string> args = {"/usr/bin/python3", FILE_TREE, "paths"};
    std::vector<std::string> ours;
    std::string base = root;
    for (const std::string &text : texts) {
        // Back to the root before each text, because relative ones such as "../" start from the
        // current directory.
        dialog->setPath(root.c_str());
        dialog->setPath(text.c_str());
        ours.push_back(dialog->getPath());
    }
    // The script gets the root as the base for relative texts, then the texts in the order used
    // above, so the two lists line up. For example, sub/missing/deeper/ should stop at sub/, and
    // noext/x/ at the root, as noext is a file.
    args.push_back(root);
    args.insert(args.end(), texts.begin(), texts.end());
    ProcessResult done = runProgram(args);
    ASSERT_EQ(done.status, 0) << done.output;
    EXPECT_EQ(ours, fileLines(done));
    // The path bar: the path, its ancestors, then "/".
    dialog->setPath((root + "sub/deeper/").c_str());
    WidgetComboBox *paths = dialog->getPathComboBox();
    EXPECT_STREQ(paths->getItemText(paths->getNumItems() - 1), "/");
    EXPECT_EQ(paths->getCurrentItem(), 0);
    // A tab is named after the last directory of its path; "/" has none and shows itself.
    EXPECT_STREQ(dialog->getTabBox()->getTabText(0), "deeper");
    dialog->setPath("/");
    EXPECT_STREQ(dialog->getTabBox()->getTabText(0), "/");
}

TEST_F(WidgetDialogFileTest, TheFilterTakesLowerCasedExtensions) {
    dialog->setPath(root.c_str());
    // The text is split at its dots into .png and .TGA. The extension of a file is lower-cased but
    // the filter is not: b.PNG passes .png, while c.tga does not pass .TGA.
    dialog->setFilter(".png.TGA");
    const std::vector<std::string> dirs = {"Zed/", "empty/", "sub/"};
    // Directories are listed whatever the filter says and come before the files, so the expected
    // list is these three plus the files that pass.
    auto with = [&](std::vector<std::string> files) {
        std::vector<std::string> all = dirs;
        all.insert(all.end(), files.begin(), files.end());
        return all;
    };
    EXPECT_EQ(listed(), with({"a.png", "b.PNG", "test.png", "tex.png"}));
    WidgetComboBox *filters = dialog->getFilterComboBox();
    // Item 0 stands for the whole filter, followed by one item for each extension.
    ASSERT_EQ(filters->getNumItems(), 3);
    EXPECT_STREQ(filters->getItemText(1), "*.png");
    EXPECT_STREQ(filters->getItemText(2), "*.TGA");
    // With *.TGA alone no file passes and just the directories remain. The choice made in the box
    // is acted on in the next frame.
    filters->setCurrentItem(2);
    frame(790, 590, 0);
    EXPECT_EQ(listed(), dirs);
    filters->setCurrentItem(1);
    frame(790, 590, 0);
    EXPECT_EQ(listed(), with({"a.png", "b.PNG", "test.png", "tex.png"}));
    dialog->setFilter("");
    EXPECT_EQ(filters->getNumItems(), 1);
    // Without a filter the root shows Zed, empty and sub, and eight files; .hidden and .hidden_dir
    // stay out.
    EXPECT_EQ(listed().size(), 3u + 8u);
}

// The file sharing the longest start with the typed text, the first in the list on ties.
TEST_F(WidgetDialogFileTest, TypingSelectsFilesOnly) {
    dialog->setPath(root.c_str());
    dialog->getFileEditLine()->setFocus();
    // "te" ties between test.png and tex.png, and test.png is listed first. "texas" shares three
    // letters with tex.png and two with test.png. "su" matches just a directory, so nothing is
    // selected. "b" skips B.txt, which is listed earlier, so case counts.
    const struct {
        const char *typed, *selected;
    } cases[] = {{"tex", "tex.png"}, {"tes", "test.png"}, {"te", "test.png"},
                 {"texas", "tex.png"}, {"su", ""}, {"b", "b.PNG"}, {"x", ""}};
    for (const auto &c : cases) {
        // The cases run on one dialog, so "su" and "x" also check that the earlier selection is
        // cleared.
        dialog->getFileEditLine()->setText(c.typed);
        frame(790, 590, 0);
        EXPECT_EQ(currentItem(), c.selected) << c.typed;
        // While typing, the file is the path plus the typed text, not the selected item.
        EXPECT_EQ(std::string(dialog->getFile()), root + c.typed);
    }
}

TEST_F(WidgetDialogFileTest, ReturnEntersDirectoriesAndChoosesFiles) {
    dialog->setPath(root.c_str());
    // A directory name needs no trailing slash. Entering it empties the line and sends no click,
    // so the dialog stays open.
    EXPECT_EQ(typeAndReturn("sub"), Events{});
    EXPECT_STREQ(dialog->getPath(), (root + "sub/").c_str());
    EXPECT_STREQ(dialog->getFileEditLine()->getText(), "");
    EXPECT_FALSE(dialog->isDone());
    // In sub/ the partial name selects inner.txt, and Return takes the selected file over the
    // typed text.
    EXPECT_EQ(typeAndReturn("inn"), Events{"D CLICKED"});
    EXPECT_TRUE(dialog->isDone());
    EXPECT_TRUE(dialog->isOkClicked());
    EXPECT_EQ(std::string(dialog->getFile()), root + "sub/inner.txt");
    // Escape cancels from anywhere in the dialog.
    app.setKeyState(App::KEY_ESC, 1);
    gui.keyPress(App::KEY_ESC);
    app.setKeyState(App::KEY_ESC, 0);
    EXPECT_EQ(frame(790, 590, 0), Events{"D CLICKED"});
    EXPECT_TRUE(dialog->isCancelClicked());
}

TEST_F(WidgetDialogFileTest, TabsAsText) {
    // Adding a tab copies the current one and switches to it, so the later calls change the copy:
    // tex.png stays in the first tab, sub/inner.txt in the second. setPath on the third changes
    // its directory but keeps the name, giving Zed/inner.txt.
    dialog->setFile((root + "tex.png").c_str());
    dialog->getAddIcon()->runCallback(GUI_CLICKED);
    frame(790, 590, 0);
    dialog->setFile((root + "sub/inner.txt").c_str());
    dialog->getAddIcon()->runCallback(GUI_CLICKED);
    frame(790, 590, 0);
    dialog->setPath((root + "Zed/").c_str());
    ASSERT_EQ(dialog->getTabBox()->getNumTabs(), 3);
    const std::string text = dialog->getTabs();
    // One entry for each tab, then the entry of the current tab again. That is why three tabs give
    // four entries, the last two being equal here.
    EXPECT_EQ(text, root + "tex.png;" + root + "sub/inner.txt;" + root + "Zed/inner.txt;" +
                        root + "Zed/inner.txt");
    // The last entry names the current tab and adds none: three entries make two tabs, and the
    // repeated sub/ selects index 1.
    dialog->setTabs((root + "a.png;" + root + "sub/;" + root + "sub/").c_str());
    EXPECT_EQ(dialog->getTabBox()->getNumTabs(), 2);
    EXPECT_EQ(dialog->getTabBox()->getCurrentTab(), 1);
    dialog->setTabs(text.c_str());
    EXPECT_EQ(dialog->getTabs(), text);
    EXPECT_EQ(dialog->getTabBox()->getCurrentTab(), 2);
    EXPECT_TRUE(dialog->getRemoveIcon()->isEnabled());
    // current_path has no trailing slash except for "/", while the dialog's paths end with one.
    std::string cwd = std::filesystem::current_path().string();
    if (cwd.back() != '/')
        cwd += '/';
    // An empty text has no tab, and a single entry lacks the one naming the current tab. Both
    // leave one tab at the working directory, and a lone tab cannot be removed.
    for (const std::string &one : {std::string(), root + "a.png"}) {
        dialog->setTabs(one.c_str());
        EXPECT_EQ(dialog->getTabBox()->getNumTabs(), 1) << one;
        EXPECT_EQ(std::string(dialog->getPath()), cwd) << one;
        EXPECT_FALSE(dialog->getRemoveIcon()->isEnabled());
    }
}

// A file made while the directory is shown appears at the next poll (0.1 s), the typed name
// kept.
TEST_F(WidgetDialogFileTest, ADirectoryThatChangesIsRelisted) {
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The directory's time is set an hour back, so creating new.txt surely changes it. Otherwise
    // both times could fall in the same tick of a coarse file system clock and look equal.
    std::filesystem::last_write_time(root + "empty", past);
    dialog->setPath((root + "empty/").c_str());
    dialog->getFileEditLine()->setText("ne");
    frame(790, 590, 0);
    EXPECT_EQ(listed(), std::vector<std::string>{});
    std::ofstream(root + "empty/new.txt") << "x";
    // 0.05 s is short of the interval, so the list must still be empty; another 0.06 s makes 0.11
    // and passes it.
    gui.update(0.05f);
    frame(790, 590, 0);
    EXPECT_EQ(listed(), std::vector<std::string>{});
    gui.update(0.06f);
    frame(790, 590, 0);
    EXPECT_EQ(listed(), std::vector<std::string>{"new.txt"});
    EXPECT_STREQ(dialog->getFileEditLine()->getText(), "ne");
    // The new list is matched against the kept text "ne", so the file is selected without another
    // key.
    EXPECT_EQ(currentItem(), "new.txt");
}

TEST_F(WidgetDialogFileTest, Previews) {
    // Makes real pictures with ImageMagick's convert, which has to be found on PATH.
    ASSERT_EQ(runProgram({"convert", "-size", "512x256", "xc:red", root + "wide.png"}).status, 0);
    ASSERT_EQ(runProgram({"convert", "-size", "512x2", "xc:blue", root + "thin.png"}).status, 0);
    // 0x400000 bytes are exactly 4 MB. Despite its image extension, a file of this size is
    // described by its size rather than shown as a picture.
    std::ofstream(root + "big.tga", std::ios::binary) << std::string(0x400000, '\0');
    std::ofstream(root + "bad.png") << "not an image";
    // The path is set after the files are written so that they are in the listing.
    dialog->setPath(root.c_str());
    // A preview is at most 128 wide and keeps the proportions: 512x256 becomes 128x64. For 512x2
    // the height would be half a pixel and is raised to 1. sub/ counts deeper and inner.txt.
    const struct {
        const char *name, *info;
        int width, height;
    } cases[] = {
        {"wide.png", "<center>2D RGB8</center><center>512x256 1</center>", 128, 64},
        {"thin.png", "<center>2D RGB8</center><center>512x2 1</center>", 128, 1},
        {"big.tga", "Size: 4.0MB", 0, 0},
        {"bad.png", "Wrong image", 0, 0},
        {"B.txt", "Size: 1B", 0, 0},
        {"sub/", "<center>Dirs: 1</center><center>Files: 1</center>", 0, 0},
        {"empty/", "Empty dir", 0, 0},
    };
    WidgetListBox *list = dialog->getListBox();
    for (const auto &c : cases) {
        // Found by name because the index depends on sorting; a missing name stops the test before
        // -1 is selected.
        int item = -1;
        for (int i = 0; i < list->getNumItems(); i++) {
            if (std::string(list->getItemText(i)) == c.name)
                item = i;
        }
        ASSERT_GE(item, 0) << c.name;
        LogRecorder log;
        list->setCurrentItem(item);
        frame(790, 590, 0);
        EXPECT_STREQ(dialog->getInfoText(), c.info) << c.name;
        const Image &thumbnail = dialog->getPreviewSprite()->getImage();
        // No loaded picture counts as 0 by 0. big.tga comes right after two real images, so the
        // old thumbnail has to be cleared and not just left.
        EXPECT_EQ(thumbnail.isLoaded() ? thumbnail.getWidth() : 0, c.width) << c.name;
        EXPECT_EQ(thumbnail.isLoaded() ? thumbnail.getHeight() : 0, c.height) << c.name;
    }
}

// The path reaches the browser as one argument, whatever it holds.
TEST_F(WidgetDialogFileTest, TheSystemFileBrowserGetsThePathAsOneArgument) {
    const std::string bin = root + "bin/", record = root + "record";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record
                                    << ".part' && mv '" << record << ".part' '" << record
                                    << "'\n";
    std::filesystem::permissions(bin + "xdg-open", std::filesystem::perms::owner_all);
    // Blanks, quotes and $(c) would be split or expanded if the path passed through a shell
    // unquoted.
    const std::string odd = root + "a \"b\" $(c) d/";
    std::filesystem::create_directories(odd);
    // Copied into a string because the pointer from getenv may not outlive the setenv below. The
    // old value stays behind bin in the new PATH, so the script still finds mv.
    const std::string saved = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    dialog->setPath(odd.c_str());
    dialog->getOpenIcon()->runCallback(GUI_CLICKED);
    frame(790, 590, 0);
    setenv("PATH", saved.c_str(), 1);
    // The browser runs beside the test: its record comes when it has run, bounded far beyond
    // what a loaded machine needs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // If the time ran out, there is nothing to read, both strings stay empty and the comparisons
    // fail.
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, odd);
    gui.update(0.2f);
}

// Keys while the dialog holds the focus: Tab between the line and the list, Backspace up a
// directory outside the line, ctrl+t and ctrl+w add and remove tabs, other keys go to the line.
TEST_F(WidgetDialogFileTest, Keys) {
    dialog->setPath((root + "sub/deeper/").c_str());
    WidgetEditLine *line = dialog->getFileEditLine();
    // ctrl is set before the key and cleared after it, since it is read as a state during the key
    // press. The frame afterwards lets the change of directory, tab or focus take effect.
    auto press = [&](unsigned int key, bool ctrl = false) {
        if (ctrl)
            app.setKeyState(App::KEY_CTRL, 1);
        app.setKeyState(int(key), 1);
        gui.keyPress(key);
        app.setKeyState(int(key), 0);
        app.setKeyState(App::KEY_CTRL, 0);
        frame(790, 590, 0);
    };
    line->setFocus();
    press(App::KEY_TAB);
    EXPECT_TRUE(dialog->getListBox()->isFocused());
    press(App::KEY_BACKSPACE);
    EXPECT_STREQ(dialog->getPath(), (root + "sub/").c_str());
    // Going up a directory has left the focus in the list, so this Tab leads back to the line.
    press(App::KEY_TAB);
    EXPECT_TRUE(line->isFocused());
    // In the line Backspace edits the text, so the directory stays.
    press(App::KEY_BACKSPACE);
    EXPECT_STREQ(dialog->getPath(), (root + "sub/").c_str());
    press(App::KEY_DOWN);
    EXPECT_TRUE(dialog->getListBox()->isFocused());
    press('q');
    EXPECT_TRUE(line->isFocused());
    // The new tab opens at the directory of the current one and becomes current.
    press('t', true);
    ASSERT_EQ(dialog->getTabBox()->getNumTabs(), 2);
    EXPECT_EQ(dialog->getTabBox()->getCurrentTab(), 1);
    EXPECT_STREQ(dialog->getPath(), (root + "sub/").c_str());
    press('w', true);
    EXPECT_EQ(dialog->getTabBox()->getNumTabs(), 1);
    // The last tab stays, so a second ctrl+w changes nothing.
    press('w', true);
    EXPECT_EQ(dialog->getTabBox()->getNumTabs(), 1);
}

// A path too long for the path bar shows its end from a directory on; its ancestors drop a
// directory each.
TEST_F(WidgetDialogFileTest, ThePathBarShowsTheEndThatFits) {
    std::string deep = root;
    // Thirty names of equal length, seven characters each with the slash, add 210 characters to
    // the root.
    for (int i = 10; i < 40; i++)
        deep += "dir_" + std::to_string(i) + "/";
    std::filesystem::create_directories(deep);
    dialog->setPath(deep.c_str());
    WidgetComboBox *paths = dialog->getPathComboBox();
    // Both texts are copied, as choosing an item below changes the path and with it the list.
    const std::string first = paths->getItemText(0), second = paths->getItemText(1);
    EXPECT_LT(first.size(), deep.size());
    // Guards the size() - 2 below, which would wrap round for a shorter text.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(deep.substr(deep.size() - first.size()), first);
    EXPECT_EQ(deep[deep.size() - first.size() - 1], '/');
    // The search starts at size() - 2 to step over the closing slash: in "a/b/" it finds the slash
    // at 1 and leaves "a/".
    EXPECT_EQ(second, first.substr(0, first.rfind('/', first.size() - 2) + 1));
    // The shortened text is for display: choosing the item has to lead to the full path of the
    // parent directory.
    paths->setCurrentItem(1);
    frame(790, 590, 0);
    EXPECT_EQ(std::string(dialog->getPath()),
              deep.substr(0, deep.rfind('/', deep.size() - 2) + 1));
}

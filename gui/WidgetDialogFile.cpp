/*
 * Runs a tabbed file chooser in which each tab keeps a directory path, a chosen file, a list and a
 * scroll box, while the name line, path combo, filter combo and preview are shared and show the
 * current tab. Path changes go through setPath, which settles on an existing directory and then
 * rebuilds the path combo and the list; setFile adds the name on top through show_name. A tab's
 * path starts and ends with "/", so a full file name is simply the path plus the name.
 * Programmatic updates switch GUI_CHANGED off around themselves so that the callbacks do not run
 * in the middle of them. At least one tab has to exist whenever current() is called.
 */
#include "gui/WidgetDialogFile.h"

#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/Log.h"
#include "gui/Font.h"
#include "gui/Gui.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetSprite.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetVBox.h"
#include "image/Image.h"
#include "platform/App.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; posix_spawnp gets it so that the browser inherits
// the environment.
extern char **environ;

namespace {

// The value countdown restarts from in update(), in the same unit as its ifps argument.
constexpr float FILE_POLL = 0.1f;
// The longest side of a preview picture, in pixels.
constexpr int FILE_THUMBNAIL = 128;
// In bytes: a file of 4194304 bytes or more is never loaded for a preview, it only has its size
// shown.
constexpr long FILE_PREVIEW_LIMIT = 0x400000;
// Compared with what fileExtension returns, so entries must be lower case and without the dot.
constexpr const char *FILE_IMAGES[] = {"tga", "jpg", "png", "dds", "psd", "ppm", "pgm", "hdr",
                                       "sgi", "bw",  "la",  "int", "inta", "rgb", "rgba"};
// The number a list item is added with. The rest of the code does not ask for it back: it tells a
// directory by the "/" at the end of its text.
constexpr int FILE_DIRECTORY = 0;
constexpr int FILE_FILE = 1;

// The length test keeps an empty text from being read at index -1.
bool fileEndsWithSlash(const char *text) {
    const size_t length = std::strlen(text);
    return length > 0 && text[length - 1] == '/';
}

// The lower-cased extension after the last ".", empty without one.
std::string fileExtension(const char *name) {
    // The last dot counts: "a.tar.GZ" gives "gz", "README" gives an empty text.
    const char *dot = std::strrchr(name, '.');
    std::string extension = dot ? dot + 1 : "";
    // Only ASCII letters change, whatever the locale; other bytes pass through as they are.
    for (char &c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// The names of a listing (its full paths without the directory's), sorted by their bytes.
void fileNames(const Dir &dir, const char *path, std::vector<std::string> &dirs,
               std::vector<std::string> &files) {
    // With the path "/usr/" five characters are skipped, so "/usr/lib/" becomes "lib/". The min()
    // below stops at the end of an entry shorter than the path instead of running past it.
    const size_t skip = std::strlen(path);
    for (int i = 0; i < dir.getNumDirs(); i++)
        dirs.emplace_back(dir.getDirName(i) + std::min(skip, std::strlen(dir.getDirName(i))));
    for (int i = 0; i < dir.getNumFiles(); i++)
        files.emplace_back(dir.getFileName(i) + std::min(skip, std::strlen(dir.getFileName(i))));
    // Byte order puts upper-case names before lower-case ones. type_ahead takes the first of equal
    // matches, so this order also decides ties there.
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
}

// The path without its trailing "/" (the root stays "/").
std::string fileTrimmed(const char *path) {
    std::string trimmed = path;
    // The size test keeps "/" from turning into an empty text.
    if (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

} // namespace

// Registers a widget for the destructor, which deletes in reverse order. A parent must therefore
// be passed through here before its children.
template <class W>
W *WidgetDialogFile::own(W *widget) {
    owned.push_back(widget);
    return widget;
}

// Works without a Gui too: the texture name then has no directory in front and the tooltip stays
// untranslated.
WidgetIcon *WidgetDialogFile::make_icon(const char *tooltip, const char *texture) {
    Gui *gui = getGui();
    const std::string path = gui ? gui->getPath() : "";
    auto *icon = own(new WidgetIcon(gui, (path + texture).c_str()));
    icon->setToolTip(gui ? gui->translate(tooltip) : tooltip);
    return icon;
}

WidgetDialogFile::WidgetDialogFile(Gui *gui, const char *str)
    : WidgetDialog(gui, str ? str : gui ? gui->translate("File Dialog") : nullptr) {
    auto *main = own(new WidgetVBox(gui, 0, 0));
    addChild(main, GUI_ALIGN_EXPAND);
    auto *top = own(new WidgetVBox(gui, 0, 0));
    main->addChild(top, 0);
    auto *path_row = own(new WidgetHBox(gui, 0, 0));
    top->addChild(path_row, GUI_ALIGN_EXPAND);
    up_icon = make_icon("Up directory (backspace)", "dialog_file_path.png");
    path_row->addChild(up_icon, GUI_ALIGN_LEFT);
    path_row->addChild(own(new WidgetHBox(gui, 2, 2)), GUI_ALIGN_LEFT);
    path_combo = own(new WidgetComboBox(gui));
    path_row->addChild(path_combo, GUI_ALIGN_EXPAND);

    auto *body = own(new WidgetHBox(gui, 0, 0));
    main->addChild(body, GUI_ALIGN_EXPAND);
    auto *left = own(new WidgetVBox(gui, 0, 0));
    body->addChild(left, GUI_ALIGN_EXPAND);
    tab_box = own(new WidgetTabBox(gui, 0, 0));
    left->addChild(tab_box, GUI_ALIGN_EXPAND);
    auto *name_box = own(new WidgetVBox(gui, 0, 0));
    left->addChild(name_box, 0);
    name_line = own(new WidgetEditLine(gui));
    name_box->addChild(name_line, GUI_ALIGN_EXPAND);

    auto *right = own(new WidgetHBox(gui, 0, 0));
    body->addChild(right, 0);
    auto *side = own(new WidgetVBox(gui, 0, 0));
    right->addChild(side, GUI_ALIGN_EXPAND);
    auto *buttons_box = own(new WidgetVBox(gui, 0, 0));
    side->addChild(buttons_box, 0);
    auto *buttons_row = own(new WidgetHBox(gui, 0, 0));
    buttons_row->setHeight(getFontSize() + 8);
    buttons_box->addChild(buttons_row, GUI_ALIGN_EXPAND);
    add_icon = make_icon("Add tab (ctrl+t)", "dialog_file_add.png");
    add_icon->setHeight(24);
    buttons_row->addChild(add_icon, GUI_ALIGN_LEFT | GUI_ALIGN_BOTTOM);
    remove_icon = make_icon("Remove tab (ctrl+w)", "dialog_file_remove.png");
    remove_icon->setHeight(24);
    buttons_row->addChild(remove_icon, GUI_ALIGN_LEFT | GUI_ALIGN_BOTTOM);
    open_icon = make_icon("Open system file browser (ctrl+o)", "dialog_file_open.png");
    open_icon->setWidth(24);
    open_icon->setHeight(24);
    buttons_row->addChild(open_icon, GUI_ALIGN_RIGHT | GUI_ALIGN_BOTTOM);
    // Takes the space left between the buttons and the filter, so long information scrolls
    // vertically instead of widening the dialog.
    preview_box = own(new WidgetScrollBox(gui, 0, 0));
    preview_box->setHScrollEnabled(0);
    side->addChild(preview_box, GUI_ALIGN_EXPAND);
    auto *preview_column = own(new WidgetVBox(gui, 0, 4));
    preview_box->addChild(preview_column, GUI_ALIGN_CENTER);
    preview = own(new WidgetSprite(gui));
    preview_column->addChild(preview, 0);
    info = own(new WidgetLabel(gui));
    // The preview texts carry <center> tags, which need rich text.
    info->setFontRich(1);
    preview_column->addChild(info, 0);
    auto *filter_box = own(new WidgetVBox(gui, 0, 0));
    side->addChild(filter_box, 0);
    filter_combo = own(new WidgetComboBox(gui));
    // Item 0 stands for no choice of a single extension; listNames relies on this, and setFilter
    // puts it back after clearing the items.
    filter_combo->addItem(gui ? gui->translate("All extensions") : "All extensions");
    filter_box->addChild(filter_combo, GUI_ALIGN_EXPAND);

    using Call = WidgetCallbackVoid<WidgetDialogFile>;
    // A listing made while the dialog was hidden may be stale, so showing it reads the directory
    // again.
    setCallback(GUI_SHOW, new Call(this, &WidgetDialogFile::refresh));
    up_icon->setCallback(GUI_CLICKED, new Call(this, &WidgetDialogFile::up_clicked));
    path_combo->setCallback(GUI_CHANGED, new Call(this, &WidgetDialogFile::path_changed));
    tab_box->setCallback(GUI_CHANGED, new Call(this, &WidgetDialogFile::tab_changed));
    name_line->setCallback(GUI_CHANGED, new Call(this, &WidgetDialogFile::name_changed));
    name_line->setCallback(GUI_PRESSED, new Call(this, &WidgetDialogFile::name_pressed));
    add_icon->setCallback(GUI_CLICKED, new Call(this, &WidgetDialogFile::add_clicked));
    remove_icon->setCallback(GUI_CLICKED, new Call(this, &WidgetDialogFile::remove_clicked));
    open_icon->setCallback(GUI_CLICKED, new Call(this, &WidgetDialogFile::open_clicked));
    filter_combo->setCallback(GUI_CHANGED, new Call(this, &WidgetDialogFile::filter_changed));

    arrange();
    // Has to come last: it makes the first tab and lists its directory, which touches the tab box,
    // the icons, both combos, the name line and the preview.
    setTabs("");
}

// The tabs' widgets, then the dialog's own, children before their parents.
WidgetDialogFile::~WidgetDialogFile() {
    // Must precede the loop over owned, because delete_tab still uses the tab box and the remove
    // icon. Tab widgets are not in owned, so nothing is deleted twice.
    while (!tabs.empty())
        delete_tab(int(tabs.size()) - 1);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        delete *it;
    // WNOHANG collects browsers that have ended without making the destructor wait for one still
    // running.
    for (pid_t pid : browsers)
        waitpid(pid, nullptr, WNOHANG);
}

// The tab box's number is clamped into the tabs there are, so a number out of step with the vector
// still gives a valid tab. The vector must not be empty.
WidgetDialogFile::Tab &WidgetDialogFile::current() const {
    const int num = std::clamp(tab_box->getCurrentTab(), 0, int(tabs.size()) - 1);
    return *tabs[size_t(num)];
}

WidgetListBox *WidgetDialogFile::getListBox() const {
    return current().list;
}

// The pointer belongs to the tab's string; copy it before calling anything that may change the
// path, as setPath does with its old value.
const char *WidgetDialogFile::getPath() const {
    return current().path.get();
}

const char *WidgetDialogFile::getFile() const {
    return current().file.get();
}

const char *WidgetDialogFile::getInfoText() const {
    return info->getText();
}

/* Tabs.
 */

void WidgetDialogFile::add_tab() {
    // The new tab has no path or file yet; the caller has to set them through setPath or setFile
    // before the tab is of use.
    Gui *gui = getGui();
    auto *tab = new Tab();
    tab_box->addTab("tab", -1);
    tab->scroll = new WidgetScrollBox(gui, 0, 0);
    tab->scroll->setWidth(320);
    tab->scroll->setHeight(256);
    tab_box->addChild(tab->scroll, GUI_ALIGN_EXPAND);
    tab->list = new WidgetListBox(gui);
    const std::string path = gui ? gui->getPath() : "";
    tab->list->setTexture((path + "dialog_file_list.png").c_str());
    tab->scroll->addChild(tab->list, GUI_ALIGN_EXPAND);
    tab->scroll->arrange();
    using Call = WidgetCallbackVoid<WidgetDialogFile>;
    tab->list->setCallback(GUI_CHANGED, new Call(this, &WidgetDialogFile::list_changed));
    tab->list->setCallback(GUI_DOUBLE_CLICKED, new Call(this, &WidgetDialogFile::open_item));
    tabs.push_back(tab);
    // The icon is usable only while another tab would remain; delete_tab applies the same rule.
    remove_icon->setEnabled(tabs.size() > 1);
}

void WidgetDialogFile::delete_tab(int num) {
    Tab *tab = tabs[size_t(num)];
    // The list is a child of the scroll box, so it goes first.
    delete tab->list;
    delete tab->scroll;
    delete tab;
    tabs.erase(tabs.begin() + num);
    if (num < tab_box->getNumTabs())
        tab_box->removeTab(num);
    remove_icon->setEnabled(tabs.size() > 1);
}

// Reads the format getTabs writes: one file per tab, then the current tab's file once more.
// "/a/x.png;/b/y.png;/b/y.png" gives two tabs with the second current. Fewer than two entries name
// no tab, and the default tab at the end is made instead.
void WidgetDialogFile::setTabs(const char *str) {
    while (!tabs.empty())
        delete_tab(int(tabs.size()) - 1);
    tab_box->clearTabs();
    std::vector<std::string> entries;
    for (const char *s = str ? str : ""; *s;) {
        const char *end = std::strchr(s, ';');
        const size_t length = end ? size_t(end - s) : std::strlen(s);
        if (length > 0)
            entries.emplace_back(s, length);
        // Steps over the separator only if there was one, so the loop stops on the terminator.
        // Empty entries, as in "a;;b", are dropped.
        s += length + (end ? 1 : 0);
    }
    // Besides silencing tab_changed, this makes setFile skip its search for a tab with the same
    // directory, so two tabs may share one.
    tab_box->setCallbackEnabled(GUI_CHANGED, 0);
    if (entries.size() >= 2) {
        for (size_t i = 0; i + 1 < entries.size(); i++) {
            add_tab();
            setFile(entries[i].c_str());
        }
        for (size_t i = 0; i < tabs.size(); i++) {
            // Compares with the file as setFile stored it. If no tab matches, the current tab
            // stays as it is.
            if (tabs[i]->file == entries.back().c_str()) {
                tab_box->setCurrentTab(int(i));
                setFile(entries.back().c_str());
                break;
            }
        }
    }
    tab_box->setCallbackEnabled(GUI_CHANGED, 1);
    // Keeps the rule that a tab exists, starting in the process's current directory.
    if (tabs.empty()) {
        add_tab();
        std::string path = Dir::getCurrentPath();
        if (path.empty() || path.back() != '/')
            path += '/';
        tabs[0]->path = path.c_str();
        // An empty text is relative, so this keeps the path just stored and only checks it, labels
        // the tab and fills the list.
        setPath("");
    }
}

// The result lives in tabs_text and holds until the next call.
const char *WidgetDialogFile::getTabs() {
    tabs_text.clear();
    for (const Tab *tab : tabs) {
        tabs_text += tab->file;
        tabs_text += ";";
    }
    tabs_text += current().file;
    return tabs_text.get();
}

/* Paths.
 */

void WidgetDialogFile::setPath(const char *str) {
    // Accepts an absolute path or one relative to the tab's, and always ends on a directory that
    // exists, at worst "/".
    Tab &tab = current();
    const std::string old = tab.path.get();
    // Copied before anything changes: path_changed passes a string out of paths, which
    // refresh_paths clears further down.
    std::string path = str ? str : "";
    if (path.empty() || path[0] != '/')
        path = old + path;
    path = String::pathname(path.c_str()).get();
    if (path.empty())
        path = old;
    // The deepest existing directory on the way down from the root.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        // For "/usr/nope/x/" the check passes "/usr", fails at "/usr/nope" and cuts the path back
        // to "/usr/". Only parts followed by "/" are tested.
        if (!Dir::isDir(path.substr(0, at).c_str())) {
            path = path.substr(0, path.rfind('/', at - 1) + 1);
            break;
        }
    }
    if (path.empty() || path[0] != '/')
        path = "/";
    // The file name survives a change of directory, so a name typed for saving follows the user to
    // the new place.
    tab.file = (path + String::basename(tab.file.get()).get()).c_str();
    tab.path = path.c_str();
    // The tab box labels by number, hence the search for this tab's position.
    const int num = int(std::find(tabs.begin(), tabs.end(), &tab) - tabs.begin());
    if (path == "/")
        tab_box->setTabText(num, "/");
    else
        tab_box->setTabText(num, String::basename(fileTrimmed(path.c_str()).c_str()).get());
    refresh_paths();
    relist();
}

void WidgetDialogFile::setFile(const char *str) {
    const std::string text = str ? str : "";
    // The state of GUI_CHANGED doubles as a switch. When it is on, an open tab that already shows
    // the file's directory is brought to the front; callers that want the file in the current tab
    // turn it off first.
    if (tab_box->isCallbackEnabled(GUI_CHANGED)) {
        const std::string dir = String::pathname(text.c_str()).get();
        if (dir != getPath()) {
            for (size_t i = 0; i < tabs.size(); i++) {
                if (tabs[i]->path == dir.c_str()) {
                    tab_box->setCallbackEnabled(GUI_CHANGED, 0);
                    tab_box->setCurrentTab(int(i));
                    tab_box->setCallbackEnabled(GUI_CHANGED, 1);
                    break;
                }
            }
        }
    }
    // Taken from the text as given, since setPath may fall back to a higher directory and would
    // lose it.
    std::string name = String::basename(text.c_str()).get();
    setPath(text.c_str());
    const std::string whole = std::string(getPath()) + name;
    // A name that turns out to be a directory is entered: "/usr/lib" becomes the path "/usr/lib/"
    // with an empty name.
    if (!name.empty() && Dir::isDir(whole.c_str())) {
        setPath((whole + "/").c_str());
        name.clear();
    }
    show_name(name.c_str());
}

// The name in the line, the file it selects and shows, and the tab's file.
void WidgetDialogFile::show_name(const char *name) {
    set_line(name);
    // Order matters: preview_item looks at the item type_ahead selected, and may overwrite both
    // the line and the tab's file with that item's name. The second set_line and the last
    // assignment put the given name back, even if it matches the item only in part.
    type_ahead(name);
    preview_item();
    set_line(name);
    current().file = (std::string(getPath()) + name).c_str();
}

void WidgetDialogFile::set_line(const char *text) {
    // Without this, setting the text could run name_changed, as though the user had typed it.
    name_line->setCallbackEnabled(GUI_CHANGED, 0);
    name_line->setText(text);
    name_line->setCallbackEnabled(GUI_CHANGED, 1);
}

// The text is a list divided by dots: ".png.jpg" and "png.jpg" both give "png" and "jpg". Files'
// extensions are lowered before the comparison and these are not, so they have to be lower case to
// match.
void WidgetDialogFile::setFilter(const char *str) {
    filter = str ? str : "";
    extensions.clear();
    for (const char *s = filter.get(); *s;) {
        const char *end = std::strchr(s, '.');
        const size_t length = end ? size_t(end - s) : std::strlen(s);
        if (length > 0)
            extensions.emplace_back(std::string(s, length).c_str());
        s += length + (end ? 1 : 0);
    }
    Gui *gui = getGui();
    filter_combo->setCallbackEnabled(GUI_CHANGED, 0);
    filter_combo->clearItems();
    filter_combo->addItem(gui ? gui->translate("All extensions") : "All extensions");
    // Item i + 1 of the combo is extension i; listNames counts on that shift.
    for (const String &extension : extensions)
        filter_combo->addItem((std::string("*.") + extension.get()).c_str());
    filter_combo->setCurrentItem(0);
    filter_combo->setCallbackEnabled(GUI_CHANGED, 1);
    refresh_paths();
    relist();
}

// The path and its ancestors, deepest first, each shown as much of its end as fits, then "/".
void WidgetDialogFile::refresh_paths() {
    // paths runs parallel to the combo's items, so every addItem here needs its push_back;
    // path_changed looks up the full path by item number.
    path_combo->setCallbackEnabled(GUI_CHANGED, 0);
    path_combo->clearItems();
    paths.clear();
    const std::string path = getPath();
    Gui *gui = getGui();
    std::string shown = path;
    if (gui && gui->getFont()) {
        // The room for text, leaving out a square of the combo's height and the border.
        const int budget = path_combo->getWidth() - path_combo->getHeight() - gui->getBorderWidth();
        int sum = 0;
        for (size_t i = path.size(); i-- > 0;) {
            // Widths are added from the end of the path, byte by byte, so the deepest directories
            // are the ones kept.
            sum += gui->getFont()->getWidth(getFontSize(), (unsigned char)path[i]);
            if (sum > budget) {
                // Cuts after the next "/" so that no directory name is shown in part. If
                // "/home/user/projects/" overflows inside "home", it is shown as "user/projects/".
                const size_t slash = path.find('/', i);
                shown = path.substr(slash == std::string::npos ? i : slash + 1);
                break;
            }
        }
    }
    for (std::string full = path; full.size() > 1;) {
        path_combo->addItem(shown.c_str());
        paths.push_back(full.c_str());
        full = full.substr(0, full.rfind('/', full.size() - 2) + 1);
        // Both texts lose their last directory together. In the example above the items are
        // "user/projects/", "user/" and "/": once the shown text has no further "/" the loop ends,
        // and "/home/" gets no item.
        const size_t cut = shown.rfind('/', shown.size() >= 2 ? shown.size() - 2 : 0);
        if (cut == std::string::npos || shown.size() < 2)
            break;
        shown = shown.substr(0, cut + 1);
    }
    path_combo->addItem("/");
    paths.push_back("/");
    path_combo->setCurrentItem(0);
    path_combo->setCallbackEnabled(GUI_CHANGED, 1);
}

/* Listing.
 */

void WidgetDialogFile::listNames(const char *path, const std::vector<String> &extensions,
                                 int chosen, std::vector<std::string> &dirs,
                                 std::vector<std::string> &files) {
    // A directory that does not open leaves both lists empty.
    dirs.clear();
    files.clear();
    Dir dir;
    if (dir.open(path))
        fileNames(dir, path, dirs, files);
    // Names starting with a dot are left out, directories and files alike.
    std::erase_if(dirs, [](const std::string &name) { return name[0] == '.'; });
    std::erase_if(files, [&](const std::string &name) {
        if (name[0] == '.')
            return true;
        if (extensions.empty())
            return false;
        // With a filter set, a file without a dot cannot match; without a filter it has already
        // been kept above.
        if (name.find('.') == std::string::npos)
            return true;
        const std::string extension = fileExtension(name.c_str());
        for (size_t i = 0; i < extensions.size(); i++) {
            // Zero or less accepts any of the extensions, otherwise only number chosen - 1 counts.
            // With "png" and "jpg", chosen 2 keeps only "jpg".
            if ((chosen <= 0 || size_t(chosen) == i + 1) && extension == extensions[i].get())
                return false;
        }
        return true;
    });
}

void WidgetDialogFile::relist() {
    Tab &tab = current();
    std::vector<std::string> dirs, files;
    listNames(tab.path.get(), extensions, filter_combo->getCurrentItem(), dirs, files);
    // The time update() compares against. Each listing stores it anew, so a change triggers one
    // refresh and not one per poll.
    mtime = Dir::getMTime(fileTrimmed(tab.path.get()).c_str());
    // No item is selected after a listing, so the old preview would belong to nothing.
    preview->setImage(Image());
    info->setText("");
    tab.scroll->setVScrollValue(0);
    // Filling the list and clearing its selection must not run list_changed for each step.
    tab.list->setCallbackEnabled(GUI_CHANGED, 0);
    tab.list->clearItems();
    for (const std::string &name : dirs)
        tab.list->addItem(name.c_str(), FILE_DIRECTORY);
    for (const std::string &name : files)
        tab.list->addItem(name.c_str(), FILE_FILE);
    tab.list->setCurrentItem(-1);
    tab.list->setCallbackEnabled(GUI_CHANGED, 1);
}

void WidgetDialogFile::relist_keeping() {
    refresh_paths();
    // relist scrolls to the top, so the position is saved here and put back afterwards.
    const int value = current().scroll->getVScrollValue();
    relist();
    current().scroll->setVScrollValue(value);
}

// The file whose name shares the longest start with the text becomes current (the first on
// ties); directories never do. Returns the current item.
int WidgetDialogFile::type_ahead(const char *text) {
    WidgetListBox *list = current().list;
    list->setCallbackEnabled(GUI_CHANGED, 0);
    // With an empty text, or one that shares no first letter with a file, the selection stays
    // cleared and the result is -1.
    list->setCurrentItem(-1);
    const size_t length = std::strlen(text);
    size_t best = 0;
    for (int i = 0; i < list->getNumItems(); i++) {
        const char *item = list->getItemText(i);
        if (fileEndsWithSlash(item))
            continue;
        size_t n = 0;
        // Case counts. The text's length bounds the loop, and an item that ends earlier stops it
        // because its terminator differs from the text. For "tex_b", "tex_a.png" scores 4 and
        // "tex_big.png" 5, so the latter wins.
        while (n < length && item[n] == text[n])
            n++;
        if (n > best) {
            best = n;
            list->setCurrentItem(i);
        }
    }
    if (list->getCurrentItem() >= 0)
        list->showItem(list->getCurrentItem());
    list->setCallbackEnabled(GUI_CHANGED, 1);
    return list->getCurrentItem();
}

/* The preview.
 */

void WidgetDialogFile::preview_item() {
    Gui *gui = getGui();
    auto translated = [gui](const char *text) { return gui ? gui->translate(text) : text; };
    // Cleared first, so each early return below leaves an empty preview and not the previous
    // item's.
    preview->setImage(Image());
    info->setText("");
    Tab &tab = current();
    const int item = tab.list->getCurrentItem();
    if (item < 0)
        return;
    const std::string name = tab.list->getItemText(item);
    const std::string path = std::string(tab.path.get()) + name;
    char text[512];
    if (fileEndsWithSlash(name.c_str())) {
        Dir dir;
        if (!dir.open(path.c_str()))
            return;
        std::vector<std::string> dirs, files;
        fileNames(dir, path.c_str(), dirs, files);
        const int d = int(dirs.size()), f = int(files.size());
        // The translated text is itself the format, so a translation must keep the same
        // conversions in the same order. The counts come from fileNames directly and thus include
        // hidden entries and ignore the filter.
        if (d && f)
            std::snprintf(text, sizeof(text),
                          translated("<center>Dirs: %d</center><center>Files: %d</center>"), d,
                          f);
        else if (d)
            std::snprintf(text, sizeof(text), translated("Dirs: %d"), d);
        else if (f)
            std::snprintf(text, sizeof(text), translated("Files: %d"), f);
        else
            std::snprintf(text, sizeof(text), "%s", translated("Empty dir"));
        info->setText(text);
        return;
    }
    // While the user types in the line it is left alone; otherwise a partial name would be
    // replaced by the matching file's. With the focus elsewhere, choosing an item fills the line
    // and the tab's file.
    if (!name_line->isFocused()) {
        tab.file = path.c_str();
        set_line(name.c_str());
    }
    File file;
    if (!file.open(path.c_str(), "rb"))
        return;
    const long size = file.getSize();
    const std::string extension = fileExtension(name.c_str());
    const bool image_name = std::find(std::begin(FILE_IMAGES), std::end(FILE_IMAGES),
                                      extension) != std::end(FILE_IMAGES);
    file.close();
    if (!image_name || size >= FILE_PREVIEW_LIMIT) {
        // max() turns a negative size into 0 before the cast, which would otherwise make it huge.
        std::snprintf(text, sizeof(text), translated("Size: %s"),
                      String::memory(size_t(std::max(size, 0L))).get());
        info->setText(text);
        return;
    }
    Image image;
    if (!image.load(path.c_str())) {
        info->setText(translated("Wrong image"));
        return;
    }
    const char *format = image.getFormatName();
    // The description is written before any conversion, so it gives the format, size and mipmaps
    // of the file and not of the thumbnail.
    switch (image.getType()) {
    case Image::IMAGE_2D:
        std::snprintf(text, sizeof(text), "<center>2D %s</center><center>%dx%d %d</center>",
                      format, image.getWidth(), image.getHeight(), image.getNumMipmaps());
        break;
    case Image::IMAGE_3D:
        std::snprintf(text, sizeof(text), "<center>3D %s</center><center>%dx%dx%d %d</center>",
                      format, image.getWidth(), image.getHeight(), image.getDepth(),
                      image.getNumMipmaps());
        break;
    case Image::IMAGE_CUBE:
        std::snprintf(text, sizeof(text), "<center>Cube %s</center><center>%dx%d %d</center>",
                      format, image.getWidth(), image.getHeight(), image.getNumMipmaps());
        break;
    default:
        return;
    }
    info->setText(text);
    // Volumes and cubes are turned into a flat picture; if that fails, the text stays without a
    // picture.
    if (image.getType() != Image::IMAGE_2D)
        image.convertToType(Image::IMAGE_2D);
    if (image.getType() != Image::IMAGE_2D)
        return;
    if (image.isCombinedFormat())
        image.decombine();
    else if (image.isCompressedFormat())
        image.decompress();
    if (image.getNumMipmaps() == 1)
        image.createMipmaps();
    const int w = image.getWidth(), h = image.getHeight(), larger = std::max(w, h);
    // Only larger pictures are scaled, never smaller ones: 1024 x 256 becomes 128 x 32, while 64 x
    // 64 stays.
    if (larger > FILE_THUMBNAIL) {
        // Each side keeps at least one pixel (a 512 x 2 image becomes 128 x 1).
        image.resize(std::clamp(FILE_THUMBNAIL * w / larger, 1, FILE_THUMBNAIL),
                     std::clamp(FILE_THUMBNAIL * h / larger, 1, FILE_THUMBNAIL));
    }
    preview->setImage(image);
}

void WidgetDialogFile::open_item() {
    Tab &tab = current();
    const int item = tab.list->getCurrentItem();
    if (item < 0)
        return;
    // Built as a separate string because setPath clears the list that holds the item's text.
    const std::string path = std::string(tab.path.get()) + tab.list->getItemText(item);
    if (fileEndsWithSlash(path.c_str())) {
        setPath(path.c_str());
        preview_item();
    } else {
        // The file is stored before the OK button's callback runs, so whoever handles it can read
        // getFile().
        tab.file = path.c_str();
        getOkButton()->runCallback(GUI_CLICKED);
    }
}

/* Callbacks.
 */

void WidgetDialogFile::up_clicked() {
    // A relative path, so setPath appends it to the tab's own.
    setPath("../");
}

void WidgetDialogFile::path_changed() {
    const int item = path_combo->getCurrentItem();
    if (item >= 0 && size_t(item) < paths.size())
        setPath(paths[size_t(item)].get());
}

void WidgetDialogFile::tab_changed() {
    // Copied before the relisting so that show_name can restore the tab's own name in the line,
    // which still shows the tab left behind.
    const std::string name = String::basename(current().file.get()).get();
    relist_keeping();
    show_name(name.c_str());
}

void WidgetDialogFile::name_changed() {
    const int before = current().list->getCurrentItem();
    // The preview may load a picture, so it is redone only when typing moves the selection to
    // another item.
    if (type_ahead(name_line->getText()) != before)
        preview_item();
    // Set last, because preview_item may have stored the selected item's path; the typed text is
    // what counts.
    current().file = (std::string(getPath()) + name_line->getText()).c_str();
}

void WidgetDialogFile::name_pressed() {
    // Turned off so that a typed path opens in this tab and does not jump to another one with that
    // directory.
    tab_box->setCallbackEnabled(GUI_CHANGED, 0);
    setFile(name_line->getText());
    tab_box->setCallbackEnabled(GUI_CHANGED, 1);
    const std::string typed = name_line->getText();
    // setFile empties the line when a directory was typed: it has been entered, and the dialog
    // stays open.
    if (typed.empty())
        return;
    WidgetListBox *list = current().list;
    const int item = list->getCurrentItem();
    // Completes a typed beginning: "map" with "map1.png" selected becomes "map1.png". If the item
    // does not start with the whole text, the text stays, so a new file can be named.
    if (item >= 0 && std::strncmp(list->getItemText(item), typed.c_str(), typed.size()) == 0) {
        set_line(list->getItemText(item));
        current().file = (std::string(getPath()) + list->getItemText(item)).c_str();
    }
    getOkButton()->runCallback(GUI_CLICKED);
}

void WidgetDialogFile::add_clicked() {
    // Copied before add_tab, after which current() may be another tab.
    const std::string file = current().file.get();
    add_tab();
    tab_box->setCallbackEnabled(GUI_CHANGED, 0);
    // A new tab has an empty path, which setPath would otherwise use as the one to fall back on.
    current().path = String::pathname(file.c_str()).get();
    setFile(file.c_str());
    tab_box->setCallbackEnabled(GUI_CHANGED, 1);
}

void WidgetDialogFile::remove_clicked() {
    // Checked here as well as through the icon's state, because Ctrl+W runs this callback
    // directly.
    if (tabs.size() < 2)
        return;
    delete_tab(std::clamp(tab_box->getCurrentTab(), 0, int(tabs.size()) - 1));
    // Brings the shared name line, path combo and preview in line with the tab that is now
    // current.
    tab_changed();
}

// The path goes to xdg-open as one argument: no shell reads it.
void WidgetDialogFile::open_clicked() {
    const std::string path = getPath();
    char program[] = "xdg-open";
    // argv needs a writable character pointer, which the const path cannot give.
    std::string argument = path;
    char *argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns an error number instead of setting errno, so any
    // nonzero result is a failure.
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        Log::error("WidgetDialogFile::open_clicked(): can't open \"%s\" directory\n",
                   path.c_str());
        return;
    }
    // Kept so that update() or the destructor can collect the process; it would otherwise remain a
    // zombie after it ends.
    browsers.push_back(pid);
}

void WidgetDialogFile::filter_changed() {
    // Relisting clears the selection, so the name in the line is matched again among the files the
    // new filter leaves.
    relist_keeping();
    type_ahead(name_line->getText());
}

void WidgetDialogFile::list_changed() {
    preview_item();
}

void WidgetDialogFile::refresh() {
    // Saved because preview_item may replace the line with the matching item's name; the text is
    // put back at the end.
    const std::string text = name_line->getText();
    relist_keeping();
    set_line(text.c_str());
    type_ahead(text.c_str());
    preview_item();
    set_line(text.c_str());
    // Focus moves to the name line only if it is already inside the dialog, so a refresh from
    // polling does not take it from other widgets.
    if (isChild(Gui::getFocus()))
        name_line->setFocus();
}

/* Polling and keys.
 */

void WidgetDialogFile::update(float ifps) {
    countdown -= ifps;
    if (countdown < 0.0f) {
        countdown = FILE_POLL;
        // Any difference counts, an earlier time included. Entries added, removed or renamed
        // change a directory's time; writing into an existing file does not.
        if (Dir::getMTime(fileTrimmed(getPath()).c_str()) != mtime)
            refresh();
        // Browsers that have finished starting are reaped.
        std::erase_if(browsers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    }
    WidgetDialog::update(ifps);
}

void WidgetDialogFile::keyPress(unsigned int key) {
    App *app = App::get();
    // Without an App, or with the focus outside the dialog, none of the shortcuts apply.
    if (app == nullptr || !isChild(Gui::getFocus())) {
        WidgetWindow::keyPress(key);
        return;
    }
    Tab &tab = current();
    if (app->clearKeyState(App::KEY_TAB)) {
        if (name_line->isFocused())
            tab.list->setFocus();
        else
            name_line->setFocus();
    } else if (app->clearKeyState(App::KEY_RETURN)) {
        // Return in the name line is left to name_pressed, which answers that widget's
        // GUI_PRESSED.
        if (tab.scroll->isFocused() || tab.list->isFocused())
            open_item();
    } else if (app->clearKeyState(App::KEY_BACKSPACE)) {
        // In the name line Backspace deletes text, so it goes up a directory only from elsewhere.
        if (!name_line->isFocused())
            setPath("../");
    } else if (app->clearKeyState(App::KEY_ESC)) {
        getCancelButton()->runCallback(GUI_CLICKED);
    } else if (key == App::KEY_PGUP || key == App::KEY_PGDOWN || key == App::KEY_UP ||
               key == App::KEY_DOWN) {
        // The focus moves before the key is passed on below.
        tab.list->setFocus();
    } else {
        // Typing with the list focused carries on in the name line.
        name_line->setFocus();
    }
    // The shortcuts run the icons' own callbacks, so key and click share one path.
    if (app->getKeyState(App::KEY_CTRL)) {
        if (app->clearKeyState('t'))
            add_icon->runCallback(GUI_CLICKED);
        else if (app->clearKeyState('w'))
            remove_icon->runCallback(GUI_CLICKED);
        else if (app->clearKeyState('o'))
            open_icon->runCallback(GUI_CLICKED);
    }
    // Names WidgetWindow directly, so any key handling in WidgetDialog is passed over.
    WidgetWindow::keyPress(key);
}

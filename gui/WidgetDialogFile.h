/* WidgetDialogFile: a dialog that chooses a file on the local disks.
 *
 * A path bar (the current directory and its ancestors up to "/"), tabs that each browse one
 * directory (sub-directories first, names sorted by their bytes, names starting with "." never
 * shown, files filtered by extension), a file-name line that selects the file sharing the
 * longest start with what is typed, a preview of images (a thumbnail of at most 128 pixels and
 * their format and size) and of directories (their counts), buttons that add and remove tabs
 * and open the directory in the system's file browser (xdg-open, given the path as one
 * argument), and an extension filter. The shown directory is polled every 0.1 s and relisted
 * when it changes. Paths are absolute, use "/" and name directories with a trailing "/"; a
 * relative path is taken from the current directory of the tab. The choice is getFile after
 * OK.
 *
 * Rules of use:
 * - The dialog always holds at least one tab; the current tab's path names an existing
 *   directory after every setPath.
 * - Browsing the disks is the dialog's purpose: its paths are not confined to the data path.
 *   It lists, reads file sizes and loads image previews only.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/WidgetDialog.h"

#include <string>
#include <sys/types.h>
#include <vector>

class WidgetComboBox;
class WidgetEditLine;
class WidgetIcon;
class WidgetLabel;
class WidgetListBox;
class WidgetScrollBox;
class WidgetSprite;
class WidgetTabBox;

class WidgetDialogFile : public WidgetDialog {
public:
    explicit WidgetDialogFile(Gui *gui, const char *str = nullptr);
    ~WidgetDialogFile() override;

    void setPath(const char *path);
    const char *getPath() const;
    void setFile(const char *file);
    const char *getFile() const;
    // Dot-prefixed extensions, as ".png.tga.jpg"; the empty filter shows every file.
    void setFilter(const char *filter);
    const char *getFilter() const { return filter.get(); }
    // Each tab's file followed by ";", then the current tab's file again.
    void setTabs(const char *tabs);
    const char *getTabs();

    void update(float ifps) override;
    void keyPress(unsigned int key) override;

    WidgetTabBox *getTabBox() const { return tab_box; }
    WidgetListBox *getListBox() const;
    WidgetEditLine *getFileEditLine() const { return name_line; }
    WidgetComboBox *getPathComboBox() const { return path_combo; }
    WidgetComboBox *getFilterComboBox() const { return filter_combo; }
    WidgetIcon *getUpIcon() const { return up_icon; }
    WidgetIcon *getAddIcon() const { return add_icon; }
    WidgetIcon *getRemoveIcon() const { return remove_icon; }
    WidgetIcon *getOpenIcon() const { return open_icon; }
    WidgetSprite *getPreviewSprite() const { return preview; }
    const char *getInfoText() const;

    // What a relist shows of a directory: its sub-directories (ending with "/") and files, each
    // sorted by their bytes, without the names starting with "."; files filtered by the
    // extensions (any of them for the filter item 0, else the item's one).
    static void listNames(const char *path, const std::vector<String> &extensions, int chosen,
                          std::vector<std::string> &dirs, std::vector<std::string> &files);

private:
    struct Tab {
        String path;
        String file;
        WidgetScrollBox *scroll = nullptr;
        WidgetListBox *list = nullptr;
    };

    template <class W>
    W *own(W *widget);
    WidgetIcon *make_icon(const char *tooltip, const char *texture);
    Tab &current() const;

    void add_tab();
    void delete_tab(int num);
    void refresh_paths();
    void relist();
    void relist_keeping();
    int type_ahead(const char *text);
    void preview_item();
    void open_item();
    void set_line(const char *text);
    void show_name(const char *name);

    void up_clicked();
    void path_changed();
    void tab_changed();
    void name_changed();
    void name_pressed();
    void add_clicked();
    void remove_clicked();
    void open_clicked();
    void filter_changed();
    void list_changed();
    void refresh();

    String filter;
    std::vector<String> extensions;
    String tabs_text;
    std::vector<String> paths;
    std::vector<Tab *> tabs;
    float countdown = 0.1f;
    long long mtime = 0;
    std::vector<pid_t> browsers;

    WidgetIcon *up_icon;
    WidgetComboBox *path_combo;
    WidgetTabBox *tab_box;
    WidgetEditLine *name_line;
    WidgetIcon *add_icon;
    WidgetIcon *remove_icon;
    WidgetIcon *open_icon;
    WidgetScrollBox *preview_box;
    WidgetSprite *preview;
    WidgetLabel *info;
    WidgetComboBox *filter_combo;
    // Every widget the dialog made, parents first; the tabs' own are the tabs'.
    std::vector<Widget *> owned;
};

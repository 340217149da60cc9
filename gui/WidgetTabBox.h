/* WidgetTabBox: pages of children behind a row of tab buttons, one page shown at a time.
 *
 * Each tab owns a page, a WidgetVBox with the tab box's spacing and padding; the child
 * operations act on the current tab's page (removal and replacement on every page). A tab may
 * carry an icon from a vertical strip of square icons (as wide as an icon, icons one below
 * the other) loaded from a file, an image or an embedded resource. Pressing a tab makes it
 * current (GUI_CHANGED) and focuses the tab box; the new page then slides in beside the old
 * one for a moment, during which neither page gets the mouse. Hovering a tab highlights it.
 *
 * Rules of use:
 * - Tab numbers are the caller's to check; a number out of range changes nothing.
 * - The tab box owns its pages, not their children: deleting a tab or the tab box only
 *   detaches the children.
 * - Without a current tab there is no page to add children to: addChild logs an error.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Widget.h"

#include <memory>
#include <vector>

class Image;
class TextureImage;
class WidgetVBox;

class WidgetTabBox : public Widget {
public:
    explicit WidgetTabBox(Gui *gui, int space_x = 0, int space_y = 0);
    ~WidgetTabBox() override;

    // Appends a tab and makes it current at once; returns its number, -1 (reported) past
    // MAX_ITEMS.
    int addTab(const char *text, int texture = -1);
    // Deletes the tab and its page; when the current tab was at or after it, the last tab
    // becomes current.
    void removeTab(int num);
    // Removes every tab with its page (the script operation "clear"; Widget::clear releases
    // what was made on the graphics device, which a tab box leaves to its pages).
    void clearTabs();
    int getNumTabs() const { return int(tabs.size()); }
    void setTabHidden(int num, int hidden);
    int isTabHidden(int num) const;
    void setTabText(int num, const char *text);
    const char *getTabText(int num) const;
    void setTabTexture(int num, int texture);
    int getTabTexture(int num) const;
    void setCurrentTab(int num);
    int getCurrentTab() const { return current; }
    // Null without a current tab.
    const char *getCurrentTabText() const;

    // Negative spacing becomes 0.
    void setSpace(int x, int y);
    int getSpaceX() const { return space[0]; }
    int getSpaceY() const { return space[1]; }
    void setPadding(int left, int right, int top, int bottom);
    int getPaddingLeft() const { return padding[0]; }
    int getPaddingRight() const { return padding[1]; }
    int getPaddingTop() const { return padding[2]; }
    int getPaddingBottom() const { return padding[3]; }
    // The icon strip from an image file, an image or an embedded resource.
    void setTexture(const char *name);
    const char *getTexture() const { return texture_name.get(); }
    void setImage(const Image &image);
    // The strip's image; an empty image without a texture.
    const Image &getImage() const;
    void setTextureResource(const char **resource);

    void addChild(Widget *widget, int flags = 0) override;
    void removeChild(Widget *widget) override;
    void replaceChild(Widget *widget, Widget *old, int flags = 0) override;
    int isChild(const Widget *widget) const override;
    int getNumChilds() const override;
    Widget *getChild(int num) const override;
    void expose(float time) override;
    void update(float ifps) override;
    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    int getKeyActivity(unsigned int key) const override;
    void arrange() override;
    void expand(int width, int height) override;
    void render() override;
    void render(int x0, int y0, int x1, int y1) override;

private:
    struct Tab {
        String text;
        int width = 0;
        int height = 0;
        int texture = -1;
        int entered = 0;
        float hover_time = -1e9f;
        std::unique_ptr<WidgetVBox> page;
    };

    int is_tab(int num) const { return num >= 0 && num < int(tabs.size()); }
    WidgetVBox *get_current_page() const;
    // A page leaves the tab box before it goes.
    void delete_page(Tab &tab);
    void release_texture();
    // The icons of the strip: its width is an icon's size; 0 icons for a strip shorter than
    // wide.
    int get_num_icons() const;
    int get_icon_size() const;
    int has_icon(const Tab &tab) const;
    // The visible tab whose button lies under the mouse, or -1.
    int get_tab_at(int x, int y) const;
    void update_hover(int x, int y);
    void update_press(int x, int y, Widget *previous);
    void render_tab(const Tab &tab, int num);
    void render_icon(const Tab &tab, int x, int y);
    void render_pages(int x0, int y0, int x1, int y1);
    void render_sliding(WidgetVBox *left, float left_scale, WidgetVBox *right, float right_scale,
                        float right_x);

    short space[2];
    short padding[4] = {};
    String texture_name;
    const char **texture_resource = nullptr;
    TextureImage *texture = nullptr;
    float switch_time = -1e9f;
    int current = -1;
    int previous = -1;
    std::vector<Tab> tabs;
    int tab_height = 0;
};

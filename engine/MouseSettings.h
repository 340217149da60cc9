/* MouseSettings: the mouse settings of the application, the GUI and the controls, kept while a
 * command that may show dialogs (a world load, a state restore) has the mouse free.
 *
 * Rules of use:
 * - Main thread only; the App, the GUI and the controls of engine_globals must exist.
 * - Making one keeps the settings and frees the mouse: released, shown, enabled for the GUI and
 *   disabled for the controls. restore gives the kept settings back (after a failure); without
 *   it the mouse stays free.
 */

#pragma once

class MouseSettings {
public:
    MouseSettings();
    void restore() const;

private:
    int grab;
    int show;
    int gui_mouse;
    int controls_mouse;
};

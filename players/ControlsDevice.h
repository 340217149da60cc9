/* ControlsDevice: the part that game pads and joysticks share: a device chosen by its number,
 * polled at most once per engine frame, whose buttons set and clear the states bound to them.
 *
 * A button press sets bit b of the pressed mask and gives every state bound to button b the
 * value 1; a release only marks bit b, and the next poll's release step clears the bit and the
 * states. A button pressed and released between two polls therefore drives its states for one
 * frame. While a rebinding is pending (getStateEvent), the next press binds that button to the
 * waiting state instead: other states lose it, and pressing the state's own button unbinds it.
 *
 * An object made without a number is not initialised: it holds no library reference, and its
 * polls run the release step only. init takes the reference once, however often it runs.
 *
 * Rules of use:
 * - State indices outside 0 .. 31 are ignored (getters give -1 or 0); buttons 32 and above have
 *   no bit, so they neither press nor bind.
 * - The saved state is the number, the filter and the 32 bindings, then the instance id;
 *   restoring initialises the object, and a short record changes nothing.
 */

#pragma once

#include "corelib/String.h"
#include "players/Controls.h"

class ControlsDevice : public Controls {
public:
    // Takes the library reference unless held, then polls: 1 when the library is loaded and the
    // device can be polled; 0 when it can't be loaded.
    int init();
    // Closes the device and gives back the library reference.
    void shutdown();
    // 1 after reading the device; 0 when it did nothing this time.
    virtual int updateEvents() = 0;

    int getNumber() const { return number; }
    int isAvailable() const { return available; }
    const char *getName() const { return name.get(); }
    void setFilter(float value);
    float getFilter() const { return filter; }

    int getButton(int button) const;
    // The button's bit, which is then cleared.
    int clearButton(int button);
    void setStateButton(int state, int button);
    int getStateButton(int state) const;
    // The name of the button bound to the state; "empty" when it has none.
    virtual String getStateName(int state) const = 0;
    // Starts a rebinding of the state, whose value becomes 0.
    void getStateEvent(int state);
    // 1 once after a rebinding completed.
    int isStateEvent();

    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    // owner names the kind in the reports of init ("ControlsXPad360").
    ControlsDevice(int type, const char *owner, int number);

    int isInitialized() const { return initialized; }
    // The once-per-frame gate and the release step of the previous poll: 0 when this frame was
    // polled already.
    int begin_poll();
    void press(int button);
    void release(int button);
    // The field moved toward the device's value v, the slower the closer filter is to 1.
    float smooth(float field, float v) const { return v + (field - v) * filter; }
    // Forgets the open device, if any; shutdown calls it before the release, so every kind's
    // destructor runs shutdown while the kind is still whole.
    virtual void close_device() = 0;

    int number;
    int available = 0;
    String name;

private:
    const char *owner;
    float filter = 0.05f;
    int last_frame = -1;
    int initialized = 0;
    unsigned int pressed = 0;
    unsigned int released = 0;
    int state_event = -1;
    int state_event_flag = 0;
    int state_buttons[CONTROLS_NUM_STATES];
};

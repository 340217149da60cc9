/* FlashPointer: the pointer state machine that clips and buttons run once per movie update.
 *
 * A state is 0 idle, 1 over, 2 pressed and dragged out, 3 pressed over, 4 pressed elsewhere
 * (the button went down while the pointer was not over the object). Each step looks at
 * whether the button is down and whether the pointer is over the object, and may fire one
 * event. Buttons also match the step against the conditions of their action records: the
 * transition bit (idle to over-up 1, over-up to idle 2, over-up to over-down 4, over-down to
 * over-up 8, over-down to out-down 16, out-down to over-down 32, out-down to idle 64, idle to
 * over-down 128) and the release bit (over-down to idle 1).
 *
 * Rules of use: flashPointerStep(state, down, over) with a state in 0..4 (others count as 0).
 */

#pragma once

struct FlashPointerStep {
    // The event fired, or null.
    const char *event;
    int next;
    int transition;
    int release;
};

inline const FlashPointerStep &flashPointerStep(int state, int down, int over) {
    // By state, then button up or down, then pointer out or over.
    static constexpr FlashPointerStep steps[5][2][2] = {
        {{{nullptr, 0, 0, 0}, {"onRollOver", 1, 1, 0}},
         {{nullptr, 4, 0, 0}, {"onDragOver", 3, 128, 0}}},
        {{{"onRollOut", 0, 2, 0}, {nullptr, 1, 0, 0}},
         {{nullptr, 1, 0, 0}, {"onPress", 3, 4, 0}}},
        {{{"onReleaseOutside", 0, 64, 0}, {nullptr, 2, 0, 0}},
         {{nullptr, 2, 0, 0}, {"onDragOver", 3, 32, 0}}},
        {{{"onDragOut", 0, 0, 1}, {"onRelease", 1, 8, 0}},
         {{"onDragOut", 2, 16, 0}, {nullptr, 3, 0, 0}}},
        {{{nullptr, 0, 0, 0}, {"onRollOver", 1, 1, 0}},
         {{nullptr, 4, 0, 0}, {nullptr, 4, 0, 0}}},
    };
    if (state < 0 || state > 4)
        state = 0;
    return steps[state][down ? 1 : 0][over ? 1 : 0];
}

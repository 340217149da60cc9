/* SeamState: the saved state of a stand-in that has nothing of its own to save.
 *
 * It writes an empty record (an int32 count of 0) and reads back only exactly that, so a short
 * or damaged state fails the stand-in's restore as it would fail the real owner's.
 *
 * Rules of use: see SeamCalls; each stand-in's saveState and restoreState call these.
 */

#pragma once

class Stream;

struct SeamState {
    static int save(Stream &stream);
    static int restore(Stream &stream);
};

/* XA2SoundVoiceCallback: the callback object of every voice the XAudio2 renderer makes. FAudio
 * calls its seven notifications (processing pass start and end, stream end, buffer start and
 * end, loop end, voice error) on its own audio thread; each does nothing, so no engine code
 * runs there and nothing is shared with that thread. The renderer learns what a voice did by
 * asking it (FAudioSourceVoice_GetState) when it renders.
 *
 * Rules of use: include from the back end's .cpp files only (it brings in FAudio's headers); one
 * per voice, deleted after its voice is destroyed.
 */

#pragma once

#include "sound/xa2/XA2Functions.h"

class XA2SoundVoiceCallback : public FAudioVoiceCallback {
public:
    XA2SoundVoiceCallback()
        : FAudioVoiceCallback{on_buffer_end,  on_buffer_start, on_loop_end,  on_stream_end,
                              on_voice_error, on_pass_end,     on_pass_start} {}

private:
    static void on_buffer_end(FAudioVoiceCallback *, void *) {}
    static void on_buffer_start(FAudioVoiceCallback *, void *) {}
    static void on_loop_end(FAudioVoiceCallback *, void *) {}
    static void on_stream_end(FAudioVoiceCallback *) {}
    static void on_voice_error(FAudioVoiceCallback *, void *, uint32_t) {}
    static void on_pass_end(FAudioVoiceCallback *) {}
    static void on_pass_start(FAudioVoiceCallback *, uint32_t) {}
};

#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "render/core/Render.h"

#include <cmath>

/* The render state: every setting in table order, each in its state form, with the nine
 * environment coefficients right after the environment texture name. Numbers are 4-byte
 * little-endian floats and ints, switches and the cross shafts one byte, texts
 * length-prefixed strings. There is no header: the record with every text empty is 865 bytes.
 */

namespace {

// One setting as read from a state, before it is applied.
struct settings_state_value {
    float values[4] = {};
    int number = 0;
    String text;
};

// Reads a record in full, noting whether every byte arrived.
struct settings_state_reader {
    Stream *stream;
    int ok = 1;

    float readFloat() {
        float value = 0.0f;
        ok &= stream->readFloatArray(&value, 1);
        return value;
    }
    int readInt() {
        int value = 0;
        ok &= stream->readIntArray(&value, 1);
        return value;
    }
    int readByte() {
        unsigned char value = 0;
        ok &= stream->read(&value, 1, 1) == 1;
        return value;
    }
    void readText(String &text) {
        try {
            text = stream->readString().get();
        } catch (const char *) {
            ok = 0;
        }
    }
};

int settings_state_finite(const float *values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i]))
            return 0;
    }
    return 1;
}

// Coefficients that are not all finite are refused: those of the image stay.
int settings_state_coefficients(const vec4 *coefficients) {
    for (int i = 0; i < 9; i++) {
        if (!settings_state_finite(&coefficients[i].x, 4))
            return 0;
    }
    return 1;
}

int settings_state_size(int kind) {
    return kind == RenderSettingInfo::VEC3 ? 3 : kind == RenderSettingInfo::VEC4 ? 4 : 1;
}

} // namespace

int Render::saveState(Stream *stream) const {
    const RenderSettingInfo *table = getRenderSettings();
    for (int i = 0; i < NUM_RENDER_SETTINGS; i++) {
        const RenderSettingInfo &info = table[i];
        switch (info.kind) {
        case RenderSettingInfo::FLOAT:
            stream->writeFloat(settings.*info.float_field);
            break;
        case RenderSettingInfo::INT:
        case RenderSettingInfo::BOOL:
            if (info.kind == RenderSettingInfo::BOOL || (info.flags & RenderSettingInfo::BYTE))
                stream->writeUChar(static_cast<unsigned char>(settings.*info.int_field));
            else
                stream->writeInt(settings.*info.int_field);
            break;
        case RenderSettingInfo::VEC3:
            stream->writeFloatArray(&(settings.*info.vec3_field).x, 3);
            break;
        case RenderSettingInfo::VEC4:
            stream->writeFloatArray(&(settings.*info.vec4_field).x, 4);
            break;
        default:
            stream->writeString((settings.*info.text_field).get());
            break;
        }
        if (info.text_field == &RenderSettings::environment_texture) {
            for (const vec4 &coefficient : environment_coefficients)
                stream->writeFloatArray(&coefficient.x, 4);
        }
    }
    return 1;
}

/* The whole record is read before anything is applied, so a short or damaged state changes
 * nothing. The values then go in as the file reader applies them (a number that is not finite
 * is refused, the setting keeping its value); the environment texture name projects its image,
 * and the saved coefficients then replace what it gave.
 */
int Render::restoreState(Stream *stream) {
    const RenderSettingInfo *table = getRenderSettings();
    settings_state_reader reader{stream};
    settings_state_value values[NUM_RENDER_SETTINGS];
    vec4 coefficients[9];
    for (int i = 0; i < NUM_RENDER_SETTINGS && reader.ok; i++) {
        const RenderSettingInfo &info = table[i];
        settings_state_value &value = values[i];
        if (info.kind == RenderSettingInfo::BOOL || (info.flags & RenderSettingInfo::BYTE))
            value.number = reader.readByte();
        else if (info.kind == RenderSettingInfo::INT)
            value.number = reader.readInt();
        else if (info.kind == RenderSettingInfo::TEXTURE ||
                 info.kind == RenderSettingInfo::MATERIALS)
            reader.readText(value.text);
        else
            for (int j = 0; j < settings_state_size(info.kind); j++)
                value.values[j] = reader.readFloat();
        if (info.text_field == &RenderSettings::environment_texture) {
            for (vec4 &coefficient : coefficients) {
                coefficient.x = reader.readFloat();
                coefficient.y = reader.readFloat();
                coefficient.z = reader.readFloat();
                coefficient.w = reader.readFloat();
            }
        }
    }
    if (!reader.ok) {
        Log::error("Render::restoreState(): can't read render state\n");
        return 0;
    }
    for (int i = 0; i < NUM_RENDER_SETTINGS; i++) {
        const RenderSettingInfo &info = table[i];
        const settings_state_value &value = values[i];
        if (info.kind == RenderSettingInfo::INT || info.kind == RenderSettingInfo::BOOL)
            (this->*info.set_int)(value.number);
        else if (info.kind == RenderSettingInfo::TEXTURE)
            (this->*info.set_texture)(value.text.get());
        else if (info.kind == RenderSettingInfo::MATERIALS)
            (this->*info.set_materials)(value.text.get());
        else if (settings_state_finite(value.values, settings_state_size(info.kind)))
            apply_setting(info, value.values);
        if (info.text_field == &RenderSettings::environment_texture &&
            settings_state_coefficients(coefficients))
            setEnvironmentCoefficients(coefficients);
    }
    return 1;
}

// Property state: the options and the own states and parameters that a saved state carries
// for an instance, as option pairs and typed named records, each list ended by a zero byte.

#include "world/Property.h"

#include "corelib/Log.h"
#include "corelib/Stream.h"

namespace {

// Reads values in order and remembers whether the stream ran out; after that every value reads
// as zero. A string that is cut off or has no terminator counts as running out.
class PropertyStateReader {
public:
    explicit PropertyStateReader(Stream &stream) : stream(stream) {}

    bool ok = true;

    int byte() {
        unsigned char value = 0;
        ok = ok && stream.read(&value, 1, 1) == 1;
        return ok ? value : 0;
    }
    int integer() { return value(&Stream::readIntArray); }
    float real() { return value(&Stream::readFloatArray); }
    double real64() { return value(&Stream::readDoubleArray); }
    String text() {
        if (!ok) {
            return String();
        }
        try {
            return String(stream.readString().get());
        } catch (const char *) {
            ok = false;
            return String();
        }
    }

private:
    template <class Type>
    Type value(int (Stream::*read)(Type *, int)) {
        Type value = Type();
        ok = ok && (stream.*read)(&value, 1);
        return ok ? value : Type();
    }

    Stream &stream;
};

// Writes every value it is handed and remembers whether one failed.
class PropertyStateWriter {
public:
    explicit PropertyStateWriter(Stream &stream) : stream(stream) {}

    bool ok = true;

    void byte(int value) { ok = stream.writeUChar(static_cast<unsigned char>(value)) && ok; }
    void integer(int value) { ok = stream.writeInt(value) && ok; }
    void real(float value) { ok = stream.writeFloat(value) && ok; }
    void real64(double value) { ok = stream.writeDouble(value) && ok; }
    void text(const String &value) { ok = stream.writeString(value.get()) && ok; }

private:
    Stream &stream;
};

// Int, float, double and string parameters are part of the state; toggles, switches and
// vectors are not.
bool isStateParameter(int type) {
    return type == Property::PARAMETER_INT || type == Property::PARAMETER_FLOAT ||
           type == Property::PARAMETER_DOUBLE || type == Property::PARAMETER_STRING;
}

// Each reader applies its records as they arrive; it gives 0 after reporting a record that
// cannot apply, and 1 when its list ended or the stream ran out. A value is applied only to an
// entry of the record's own type: a record saved before the library changed an entry's type is
// read and skipped, so that no value lands in a field the entry does not use.
int restoreOptions(PropertyStateReader &in, Property &property) {
    if (in.byte() == 0) {
        return 1;
    }
    while (in.byte() != 0) {
        int bit = in.byte();
        int value = in.byte();
        if (!in.ok) {
            return 1;
        }
        // The bit shifts a 32-bit mask.
        if (bit >= 32) {
            Log::error("Property::restoreState(): bad option bit %d\n", bit);
            return 0;
        }
        property.set_option(bit, value);
    }
    return 1;
}

// The records of one list up to its zero byte: type, name, then a value that apply(num, type)
// reads; a name that find does not know stops the restore.
template <class Find, class Apply>
int restoreRecords(PropertyStateReader &in, const char *kind, Find find, Apply apply) {
    while (in.byte() != 0) {
        int type = in.byte();
        String name = in.text();
        if (!in.ok) {
            return 1;
        }
        int num = find(name.get());
        if (num < 0) {
            Log::error("Property::restoreState(): can't find property %s\n", kind);
            return 0;
        }
        apply(num, type);
    }
    return 1;
}

// The value is read in every case, so that the records after it stay in step.
template <class Type, class Set>
void applyValue(const PropertyStateReader &in, bool apply, const Type &value, Set set) {
    if (apply && in.ok) {
        set(value);
    }
}

int restoreStates(PropertyStateReader &in, Property &property) {
    return restoreRecords(
        in, "state", [&](const char *name) { return property.findState(name); },
        [&](int num, int type) {
            bool apply = type == property.getStateType(num);
            if (type == Property::STATE_TOGGLE) {
                applyValue(in, apply, in.byte(), [&](int v) { property.setState(num, v); });
            } else if (type == Property::STATE_SWITCH) {
                applyValue(in, apply, in.integer(), [&](int v) { property.setState(num, v); });
            }
        });
}

int restoreParameters(PropertyStateReader &in, Property &property) {
    return restoreRecords(
        in, "parameter", [&](const char *name) { return property.findParameter(name); },
        [&](int num, int type) {
            bool apply = type == property.getParameterType(num);
            if (type == Property::PARAMETER_INT) {
                applyValue(in, apply, in.integer(),
                           [&](int v) { property.setParameterInt(num, v); });
            } else if (type == Property::PARAMETER_FLOAT) {
                applyValue(in, apply, in.real(),
                           [&](float v) { property.setParameterFloat(num, v); });
            } else if (type == Property::PARAMETER_DOUBLE) {
                applyValue(in, apply, in.real64(),
                           [&](double v) { property.setParameterDouble(num, v); });
            } else if (type == Property::PARAMETER_STRING) {
                applyValue(in, apply, in.text(),
                           [&](const String &v) { property.setParameterString(num, v.get()); });
            }
        });
}

} // namespace

int Property::saveState(Stream &stream) const {
    PropertyStateWriter out(stream);
    if (option_mask != 0) {
        out.byte(1);
        for (int bit = 0; bit < NUM_OPTIONS; bit++) {
            if ((option_mask & (1u << bit)) != 0) {
                out.byte(1);
                out.byte(bit);
                out.byte(get_option(bit));
            }
        }
    }
    out.byte(0);
    for (const State &state : states) {
        if ((state.flags & ENTRY_OWN) == 0) {
            continue;
        }
        out.byte(1);
        out.byte(state.type);
        out.text(state.name);
        if (state.type == STATE_TOGGLE) {
            out.byte(state.value);
        } else {
            out.integer(state.value);
        }
    }
    out.byte(0);
    for (const Parameter &parameter : parameters) {
        if ((parameter.flags & ENTRY_OWN) == 0 || !isStateParameter(parameter.type)) {
            continue;
        }
        out.byte(1);
        out.byte(parameter.type);
        out.text(parameter.name);
        switch (parameter.type) {
        case PARAMETER_INT:
            out.integer(parameter.int_value);
            break;
        case PARAMETER_FLOAT:
            out.real(parameter.float_value);
            break;
        case PARAMETER_DOUBLE:
            out.real64(parameter.double_value);
            break;
        default:
            out.text(parameter.string_value);
            break;
        }
    }
    out.byte(0);
    return out.ok;
}

// Records are applied as they are read; the first name that is not in the chain, an option bit
// that a mask cannot hold, or the end of the stream stops the restore with a failure.
int Property::restoreState(Stream &stream) {
    PropertyStateReader in(stream);
    if (!restoreOptions(in, *this) || !restoreStates(in, *this) || !restoreParameters(in, *this)) {
        return 0;
    }
    if (!in.ok) {
        Log::error("Property::restoreState(): unexpected end of stream\n");
        return 0;
    }
    return 1;
}

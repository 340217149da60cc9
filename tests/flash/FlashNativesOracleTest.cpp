// The value objects' natives against Ruffle 0.6.0, an independent Flash player: a movie calls
// every Math method but random and the String, Array and Number methods over a table of
// arguments (negative and out-of-range indices, NaN, empty and multi-byte texts, nested
// arrays) and traces each result, and each array after the call; the natives called from C++
// with the same arguments must trace the same texts, except the rows where the player differs
// from Flash on purpose, each of which must follow one of the rules below.

#include "flash/FlashObjectArray.h"
#include "flash/FlashObjectMath.h"
#include "flash/FlashObjectNumber.h"
#include "flash/FlashObjectString.h"
#include "flash/FlashVariable.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashFrame.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* The calls, as (object, text, method, arguments): the object is "math", "string" (of the
 * text), "strings" (the String class), "number" (of the text's value) or "array" (of the
 * listed elements). The script writes the movie and one line per call for the C++ side:
 * kind, object, method and the arguments as typed tokens (i: int, d: double, s: text,
 * a: an array of ints joined by '|'), then "+" when the array is traced after the call, and
 * last the rule where the player differs from Flash on purpose with the text that rule gives,
 * computed here from the rule's own statement ("-" and "-" where none applies); tab-separated.
 */
const char *const NATIVES_SCRIPT = R"(
import math
import numpy as np
nan = float('nan')
rows = []
for m in ['abs', 'ceil', 'floor', 'round', 'sqrt', 'exp', 'log', 'sin', 'cos', 'tan', 'asin',
          'acos', 'atan']:
    for x in [-2.5, -1, 0, 0.5, 2.5, 1e10, nan]:
        rows.append(('math', '', m, [x]))
for m in ['pow', 'atan2', 'max', 'min']:
    for x, y in [(2, 10), (-8, 1.0 / 3), (1, -1), (nan, 1), (1, nan), (0, 0), (-0.5, 2.5)]:
        rows.append(('math', '', m, [x, y]))
for v, r in [(255, 16), (-5.7, 2), (0, 10), (5, 1), (35, 99), (1234567, 36), (-255, 16)]:
    rows.append(('number', str(v), 'toString', [r]))
for v in [0.1, 2.5, -3, 1234567]:
    rows.append(('number', str(v), 'toString', []))
    rows.append(('number', str(v), 'valueOf', []))
texts = ['hello', '', 'h\u00e9llo w\u00f6rld', 'a,,b', ',a', 'a,b,c', 'Mixed Case 123']
for t in texts:
    for args in [[','], [''], ['l'], [',', 2], ['o', 0]]:
        rows.append(('string', t, 'split', args))
    for args in [[1], [-3], [1, 3], [-3, -1], [10], [-100, 2], [2, 1], [0, 100]]:
        rows.append(('string', t, 'slice', args))
        rows.append(('string', t, 'substr', args))
        rows.append(('string', t, 'substring', args))
    for i in [0, 1, 4, -1, 100]:
        rows.append(('string', t, 'charAt', [i]))
        rows.append(('string', t, 'charCodeAt', [i]))
    rows.append(('string', t, 'toUpperCase', []))
    rows.append(('string', t, 'toLowerCase', []))
    rows.append(('string', t, 'concat', [1, 'x', -2.5]))
for c in [65, 233, 0x263a, 48]:
    rows.append(('strings', '', 'fromCharCode', [c]))
arrays = [[1, 2, 3], [], ['a', 'b'], [4, [5, 6], 7]]
for e in arrays:
    for m, args in [('push', [9]), ('pop', []), ('shift', []), ('join', []), ('join', [' - ']),
                    ('reverse', []), ('slice', [1]), ('slice', [-2, -1]), ('slice', []),
                    ('slice', [5, 1]), ('splice', [1, 1, [7, 8]]), ('splice', [-1]),
                    ('splice', [0, 0, 'x']), ('splice', [9, 2]), ('concat', [[7, 8], 4, 'x'])]:
        rows.append(('array', e, m, args))

def push_array(a, elements):
    for x in reversed(elements):
        if isinstance(x, list):
            push_array(a, x)
        else:
            a.push(x)
    a.push(len(elements)).op('InitArray')

def token(x):
    if isinstance(x, bool):
        raise ValueError
    if isinstance(x, int):
        return 'i:%d' % x
    if isinstance(x, float):
        return 'd:%r' % x
    if isinstance(x, list):
        return 'a:' + '|'.join(str(v) for v in x)
    return 's:' + x

def g(v):
    return '%g' % v

def joined(values):
    return ','.join(','.join(map(str, v)) if isinstance(v, list) else str(v) for v in values)

def part_split(codes, args):
    separator = list(args[0])[:1023]
    limit = args[1] if len(args) > 1 else 1000000
    pieces, piece, p, n = [], [], 0, len(separator)
    while p < len(codes) and len(pieces) < limit:
        if codes[p:p + n] == separator and piece:
            pieces.append(''.join(piece))
            piece, p = [], p + n
        else:
            piece.append(codes[p])
            p += 1
    if piece and len(pieces) < limit:
        pieces.append(''.join(piece))
    return ','.join(pieces)

def part_range(codes, start, end):
    return ''.join(codes[i] for i in range(max(start, 0), min(end, len(codes))))

# The player's rules where it differs from Flash on purpose, each from its statement.
def part(kind, text, method, args):
    if kind == 'math' and method in ('min', 'max') and len(args) == 2:
        a, b = args
        r = (a if b > a else b) if method == 'min' else (a if b < a else b)
        return 'min and max keep the first unless the second wins', g(r)
    if kind == 'number' and method == 'toString' and len(args) == 1:
        v = math.floor(float(text))
        digits = '' if v == 0 else np.base_repr(abs(v), min(max(args[0], 2), 36)).lower()
        return 'toString floors, clamps the radix and writes 0 empty', ('-' if v < 0 else '') + digits
    codes, n = list(text), len(text)
    if kind == 'string' and method == 'split':
        return 'split makes no empty pieces', part_split(codes, args)
    if kind == 'string' and method in ('slice', 'substr', 'substring'):
        start = args[0] + n if args[0] < 0 else args[0]
        if method == 'slice':
            end = n if len(args) < 2 else (args[1] + n if args[1] < 0 else args[1])
        else:
            end = start + args[1] if len(args) > 1 else n
        return 'positions before the text are skipped; substring is substr', part_range(codes, start, end)
    if kind == 'string' and method == 'charCodeAt' and not 0 <= args[0] < n:
        return 'charCodeAt outside the text is undefined', 'undefined'
    if kind == 'string' and method in ('toUpperCase', 'toLowerCase'):
        up = method == 'toUpperCase'
        mapped = ''.join(c.upper() if up and 'a' <= c <= 'z' else
                         c.lower() if not up and 'A' <= c <= 'Z' else c for c in text)
        return 'case maps a..z alone', mapped
    if kind == 'array' and method == 'reverse':
        return 'reverse gives no result', 'undefined'
    if kind == 'array' and method == 'concat':
        return 'concat leaves out what is not an array', joined(
            list(text) + [v for x in args if isinstance(x, list) for v in x])
    return '-', '-'

a = w.Actions()
for kind, text, method, args in rows:
    if kind == 'array':
        a.push('arr')
        push_array(a, text)
        a.op('SetVariable')
    for x in reversed(args):
        if isinstance(x, list):
            push_array(a, x)
        else:
            a.push(x)
    a.push(len(args))
    if kind == 'math':
        a.push('Math').op('GetVariable')
    elif kind == 'strings':
        a.push('String').op('GetVariable')
    elif kind == 'string':
        a.push(text)
    elif kind == 'number':
        a.push(float(text), 1, 'Number').op('NewObject')
    else:
        a.push('arr').op('GetVariable')
    a.push(method).op('CallMethod', 'Trace')
    if kind == 'array':
        a.push('arr').op('GetVariable', 'Trace')
    elements = ','.join(token(v) if not isinstance(v, list) else 'a:' + '|'.join(map(str, v))
                        for v in text) if kind == 'array' else text
    print('\t'.join([kind, elements, method] + [token(x) for x in args] +
                    (['+'] if kind == 'array' else []) + list(part(kind, text, method, args))))
a.push('#end').op('Trace')
open('natives.swf', 'wb').write(w.movie([w.file_attributes(), w.do_action(a), w.show_frame(),
                                         w.end()], version=8))
)";

// The fields between separators, empty ones (the last too) kept.
std::vector<std::string> splitOn(const std::string &text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

FlashVariable nativeToken(const std::string &token) {
    std::string value = token.substr(2);
    switch (token[0]) {
    case 'i':
        return FlashVariable(std::atoi(value.c_str()));
    case 'd':
        return FlashVariable(value == "nan" ? std::nan("") : std::strtod(value.c_str(), nullptr));
    case 'a': {
        FlashObjectArray *array = new FlashObjectArray(nullptr, nullptr);
        FlashRef<FlashObject> kept(array);
        for (const std::string &element : splitOn(value, '|'))
            array->append(FlashVariable(std::atoi(element.c_str())));
        return FlashVariable(kept);
    }
    default:
        return FlashVariable(value.c_str());
    }
}

struct NativeRow {
    std::string kind, object, method;
    Vector<FlashVariable> arguments;
    bool traces_array = false;
    std::string rule, by_rule;
    std::string ours, ours_after, ruffle, ruffle_after;
};

// Builds the object, calls the native, and keeps what a trace of the result (and of the
// array) shows.
void runNativeRow(NativeRow &row) {
    FlashRef<FlashObject> object;
    if (row.kind == "math") {
        object = FlashRef<FlashObject>(new FlashObjectMath(nullptr));
    } else if (row.kind == "string" || row.kind == "strings") {
        object = FlashRef<FlashObject>(new FlashObjectString(nullptr, String(row.object.c_str())));
    } else if (row.kind == "number") {
        object = FlashRef<FlashObject>(new FlashObjectNumber(nullptr, std::strtod(row.object.c_str(), nullptr)));
    } else {
        FlashObjectArray *array = new FlashObjectArray(nullptr, nullptr);
        object = FlashRef<FlashObject>(array);
        if (!row.object.empty()) {
            for (const std::string &element : splitOn(row.object, ','))
                array->append(nativeToken(element));
        }
    }
    FlashVariable result;
    object->runFunction(result, row.method.c_str(), nullptr, row.arguments);
    row.ours = result.getStringSafe().get();
    if (row.traces_array)
        row.ours_after = object->getText().get();
}

bool isNumberText(const std::string &text, double &value) {
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// Where the player differs from Flash on purpose: its numbers are written by "%g" (NaN of
// either sign as "nan" or "-nan"), and the rule the script gave the row.
const char *nativeRule(const NativeRow &row) {
    double ruffle = 0.0;
    bool ruffle_number = isNumberText(row.ruffle, ruffle);
    if (row.ruffle == "NaN" || row.ruffle == "Infinity" || row.ruffle == "-Infinity") {
        ruffle_number = true;
        ruffle = row.ruffle == "NaN" ? std::nan("") : row.ruffle[0] == '-' ? -INFINITY : INFINITY;
    }
    char text[64];
    snprintf(text, sizeof(text), "%g", ruffle);
    if (ruffle_number && (row.ours == text || (std::isnan(ruffle) && row.ours == "-nan")))
        return "numbers by %g";
    if (row.rule != "-" && row.ours == row.by_rule)
        return row.rule.c_str();
    return nullptr;
}

TEST(FlashNativesOracle, NativesTraceAsInRuffleOrDifferOnPurpose) {
    LogRecorder log;
    SwfFolder folder("flash_natives");
    std::string description = folder.python(NATIVES_SCRIPT);
    std::vector<NativeRow> rows;
    for (const std::string &line : splitOn(description, '\n')) {
        if (line.empty())
            continue;
        std::vector<std::string> fields = splitOn(line, '\t');
        NativeRow row;
        row.kind = fields[0];
        row.object = fields[1];
        row.method = fields[2];
        ASSERT_GE(fields.size(), 5u) << line;
        row.rule = fields[fields.size() - 2];
        row.by_rule = fields[fields.size() - 1];
        for (size_t i = 3; i + 2 < fields.size(); i++) {
            if (fields[i] == "+")
                row.traces_array = true;
            else
                row.arguments.append(nativeToken(fields[i]));
        }
        runNativeRow(row);
        rows.push_back(row);
    }
    ASSERT_GT(rows.size(), 400u);
    std::string traces = folder.ruffleTraces("natives.swf");
    std::istringstream lines(traces);
    for (NativeRow &row : rows) {
        std::getline(lines, row.ruffle);
        if (row.traces_array)
            std::getline(lines, row.ruffle_after);
    }
    std::string last;
    std::getline(lines, last);
    ASSERT_EQ(last, "#end") << traces.substr(traces.size() > 600 ? traces.size() - 600 : 0);

    std::map<std::string, int> differences;
    for (const NativeRow &row : rows) {
        std::string call = row.kind + " " + row.object + " ." + row.method;
        EXPECT_EQ(row.ours_after, row.ruffle_after) << call;
        if (row.ours == row.ruffle)
            continue;
        const char *rule = nativeRule(row);
        EXPECT_NE(rule, nullptr) << call << ": ours \"" << row.ours << "\", Ruffle \""
                                 << row.ruffle << "\"";
        if (rule != nullptr)
            differences[rule]++;
    }
    // Each rule is met where it should be.
    for (const char *rule :
         {"numbers by %g", "min and max keep the first unless the second wins",
          "toString floors, clamps the radix and writes 0 empty", "split makes no empty pieces",
          "positions before the text are skipped; substring is substr",
          "charCodeAt outside the text is undefined", "case maps a..z alone",
          "reverse gives no result", "concat leaves out what is not an array"})
        EXPECT_GT(differences[rule], 0) << rule;
}

/* Display properties of a placed clip written and read back in order, in Ruffle by SetMember and
 * GetMember, here by the object's setMember and getMember: the traces agree within 1e-4,
 * except _alpha, which the player keeps as an int of 0..100 percent of 255, and the scales,
 * which it reads as magnitudes.
 */
const char *const PROPERTIES_SCRIPT = R"(
writes = [('_x', 12.5), ('_y', -3), ('_xscale', 200), ('_yscale', 50), ('_rotation', 90),
          ('_rotation', 45), ('_x', 'far'), ('_xscale', -100), ('_rotation', -30),
          ('_rotation', 190), ('_yscale', 0.5), ('_visible', False), ('_visible', 1),
          ('_name', 'renamed'), ('_alpha', 50), ('_alpha', 150), ('_alpha', -10), ('_X', 7)]
a = w.Actions()
for name, value in writes:
    target = 'renamed' if any(n == '_name' for n, _ in writes[:writes.index((name, value))]) \
        else 'clip'
    a.push(target).op('GetVariable').push(name, value).op('SetMember')
    target = 'renamed' if name == '_name' or target == 'renamed' else 'clip'
    a.push(target).op('GetVariable').push(name.lower()).op('GetMember', 'Trace')
    print(name + '\t' + ('i:%d' % value if isinstance(value, int) and not isinstance(value, bool)
                         else 'b:%d' % value if isinstance(value, bool)
                         else 'd:%r' % value if isinstance(value, float) else 's:' + value))
a.push('#end').op('Trace')
sprite = w.define_sprite(5, [w.show_frame(), w.end()])
tags = [w.file_attributes(), sprite, w.place_object2(1, 5, name='clip'), w.do_action(a),
        w.show_frame(), w.end()]
open('properties.swf', 'wb').write(w.movie(tags, version=8))
)";

TEST(FlashNativesOracle, ClipPropertiesReadBackAsInRuffle) {
    LogRecorder log;
    SwfFolder folder("flash_properties");
    std::string description = folder.python(PROPERTIES_SCRIPT);
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("properties.swf").c_str())) << log.errors;
    // The first update runs the frame's script, which traces what the natives below give.
    movie.update(0.01f);
    std::string played = log.errors;
    FlashFrame *frame = movie.getRootSprite()->getFrame(0);
    ASSERT_NE(frame->getInstance(1), nullptr) << description;
    FlashRef<FlashObject> clip = movie.getObject(frame->getInstance(1));
    ASSERT_TRUE(clip);
    std::vector<std::string> ours;
    for (const std::string &line : splitOn(description, '\n')) {
        if (line.empty())
            continue;
        std::vector<std::string> fields = splitOn(line, '\t');
        ASSERT_EQ(fields.size(), 2u);
        FlashVariable value = fields[1][0] == 'b' ? FlashVariable(fields[1][2] == '1')
                                                  : nativeToken(fields[1]);
        clip->setMember(fields[0].c_str(), value);
        FlashVariable result;
        clip->getMember(String::lower(fields[0].c_str()).get(), result);
        ours.push_back(result.getStringSafe().get());
    }
    std::string traces = folder.ruffleTraces("properties.swf");
    std::vector<std::string> ruffle = splitOn(traces, '\n');
    ASSERT_GE(ruffle.size(), ours.size() + 1);
    ASSERT_EQ(ruffle[ours.size()], "#end") << traces;
    std::vector<std::string> names;
    for (const std::string &line : splitOn(description, '\n'))
        names.push_back(line.substr(0, line.find('\t')));
    for (size_t i = 0; i < ours.size(); i++) {
        double a = 0.0, b = 0.0;
        if (names[i] == "_alpha") {
            // The player's alpha: the int percentage of the clamped 0..255 value.
            double written = std::stod(splitOn(splitOn(description, '\n')[i], '\t')[1].substr(2));
            int kept = int(std::clamp(written * 255.0 / 100.0, 0.0, 255.0));
            EXPECT_EQ(ours[i], std::to_string(kept * 100 / 255)) << i;
        } else if (isNumberText(ours[i], a) && isNumberText(ruffle[i], b)) {
            // The player reads a scale as the length of its matrix column: a mirrored clip's
            // scale comes back positive.
            if (names[i] == "_xscale" || names[i] == "_yscale")
                b = std::fabs(b);
            EXPECT_NEAR(a, b, 1e-4) << names[i] << " row " << i;
        } else {
            EXPECT_EQ(ours[i], ruffle[i]) << names[i] << " row " << i;
        }
    }
    std::string expected;
    for (const std::string &line : ours)
        expected += line + "\n";
    EXPECT_EQ(played, expected + "#end\n");
    EXPECT_EQ(log.errors, played);
}

} // namespace

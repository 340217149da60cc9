// ActionScript values against Ruffle 0.6.0, an independent Flash player: a movie traces Add2,
// Equals2, Less2 and Greater over every pair of operands of every kind, and ToNumber and
// ToString of each; the player's operations on the same operands must give the same texts,
// except the rows in which the player differs from Flash on purpose, each of which must be one
// of the rules listed below and is checked against that rule through Python (the operands'
// texts by '%g', Ruffle's numbers by '%g', its integers wrapped to 32 bits, the leading
// number of a text).

#include "flash/FlashVariable.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace {

// One operand in two spellings that must denote the same value: push is Python source, pasted into
// the movie script and evaluated again for the expected texts, while value goes to the player's
// operations. Changing one means changing the other.
struct Operand {
    const char *push; // the writer's Push value
    FlashVariable value;
};

// Twenty operands give 4 * 20 * 20 binary rows and 2 * 20 unary ones, 1640 in all; an operand
// added here enters every combination by itself.
std::vector<Operand> operands() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"0", FlashVariable(0)},
        {"1", FlashVariable(1)},
        {"-3", FlashVariable(-3)},
        {"0x7fffffff", FlashVariable(0x7fffffff)},
        {"True", FlashVariable(true)},
        {"False", FlashVariable(false)},
        {"w.Float(1.5)", FlashVariable(1.5f)},
        {"w.Float(0.1)", FlashVariable(0.1f)},
        {"2.5", FlashVariable(2.5)},
        {"7 / 3", FlashVariable(7.0 / 3.0)},
        {"1234567.0", FlashVariable(1234567.0)},
        {"float('nan')", FlashVariable(nan)},
        {"''", FlashVariable("")},
        {"'0'", FlashVariable("0")},
        {"'1'", FlashVariable("1")},
        {"'1.0'", FlashVariable("1.0")},
        {"'a'", FlashVariable("a")},
        {"'10'", FlashVariable("10")},
        {"None", FlashVariable::makeNull()},
        {"w.UNDEFINED", FlashVariable()},
    };
}

// These names are both the movie's action names and the strings that ours() compares. A new one
// needs its own branch there, since the last else treats whatever is left as ToString.
const char *const BINARY[] = {"Add2", "Equals2", "Less2", "Greater"};
const char *const UNARY[] = {"ToNumber", "ToString"};

// The operand pointers lead into the test's vector, which must keep its elements in place while
// rows are used. The ruffle text starts empty and is filled by position after the movie has run.
struct Row {
    std::string operation;
    const Operand *a;
    const Operand *b; // null for the unary operations
    std::string ours;
    std::string ruffle;
};

// The unary operations read only a. Each result is turned into text at the end, so results of
// different kinds with the same text count as equal, just as they would in a trace.
std::string ours(const std::string &operation, const FlashVariable &a, const FlashVariable &b) {
    FlashVariable result;
    if (operation == "Add2")
        result = FlashVariable::add(a, b);
    else if (operation == "Equals2")
        result = FlashVariable::equals(a, b);
    else if (operation == "Less2")
        result = FlashVariable::less(a, b);
    else if (operation == "Greater")
        result = FlashVariable::greater(a, b);
    else if (operation == "ToNumber")
        result = FlashVariable(a.getDoubleSafe());
    else
        result = FlashVariable(a.getStringSafe());
    // What Trace writes.
    return result.getStringSafe().get();
}

class FlashValuesOracleTest : public testing::Test {
protected:
    LogRecorder log;
};

TEST_F(FlashValuesOracleTest, OperationsTraceAsInRuffleOrDifferOnPurpose) {
    SwfFolder folder("flash_values");
    const std::vector<Operand> values = operands();
    std::vector<Row> rows;
    std::string actions = "a = w.Actions()\n";
    for (const char *operation : BINARY) {
        for (const Operand &a : values) {
            for (const Operand &b : values) {
                rows.push_back({operation, &a, &b, ours(operation, a.value, b.value), ""});
                // For 1 and '1.0' this writes a.push(1, '1.0').op('Add2', 'Trace'). The operation
                // takes both operands and Trace takes its result, so no row leaves anything on the
                // stack for the next.
                actions += std::string("a.push(") + a.push + ", " + b.push + ").op('" +
                           operation + "', 'Trace')\n";
            }
        }
    }
    for (const char *operation : UNARY) {
        for (const Operand &a : values) {
            // The second argument only fills the parameter. The null b marks the row as unary, and
            // a rule must test it before looking at the operand.
            rows.push_back({operation, &a, nullptr, ours(operation, a.value, a.value), ""});
            actions += std::string("a.push(") + a.push + ").op('" + operation + "', 'Trace')\n";
        }
    }
    // The '#end' trace closes the output, so that a lost or extra line can be noticed.
    folder.python(actions + "a.push('#end').op('Trace')\n"
                            "open('values.swf', 'wb').write(w.movie([w.file_attributes(), "
                            "w.do_action(a), w.show_frame(), w.end()], version=8))\n");
    std::string traces = folder.ruffleTraces("values.swf");
    // Traces are matched to rows by order alone, one line each. Reading whole lines matters
    // because some results are empty texts, which still take up a line.
    std::istringstream lines(traces);
    for (Row &row : rows)
        std::getline(lines, row.ruffle);
    std::string last;
    std::getline(lines, last);
    // A shift by one line would pair the later rows with the wrong results, so the test stops here
    // and shows the last 600 characters of the trace.
    ASSERT_EQ(last, "#end") << traces.substr(traces.size() > 600 ? traces.size() - 600 : 0);

    // Python's side of the rules the player keeps on purpose: the texts of the operands
    // ('%d', 'true', '%g' of the single or double value, the text itself), '%g' of each
    // number Ruffle traced, Ruffle's integers wrapped to 32 bits, and the leading decimal
    // number of each string operand (0 without one).
    std::string queries;
    // Answers come back in the order of the queries: two lines per operand first, then two per
    // row. The readers below must keep to that order.
    for (const Operand &v : values)
        queries += std::string("P\t") + v.push + "\nN\t" + v.push + "\n";
    for (const Row &row : rows)
        queries += "G\t" + row.ruffle + "\nW\t" + row.ruffle + "\n";
    // Each query prints exactly one line, '-' where the question does not apply. Bool is tested
    // before int because Python's True is also an int and would print as 1. G turns Ruffle's NaN
    // into nan; W turns 2147483648 into -2147483648. For 'a' the pattern matches nothing,
    // float('') raises, and the leading number is 0.
    std::string answers = folder.python(R"(
import re, struct
f32 = lambda v: struct.unpack('<f', struct.pack('<f', v))[0]
def text(v):
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, int):
        return '%d' % v
    if isinstance(v, float):
        return '%g' % v
    if isinstance(v, w.Float):
        return '%g' % f32(v.value)
    if isinstance(v, str):
        return v
    return 'null' if v is None else 'undefined'
def leading(v):
    if not isinstance(v, str):
        return '-'
    m = re.match(r'[ \t]*[-+]?[0-9]*(\.[0-9]*)?([eE][-+]?[0-9]+)?', v)
    try:
        return '%g' % float(m.group(0))
    except ValueError:
        return '%g' % 0.0
for line in sys.stdin.read().split('\n')[:-1]:
    kind, value = line.split('\t', 1)
    if kind == 'P':
        print(text(eval(value)))
    elif kind == 'N':
        print(leading(eval(value)))
    elif kind == 'G':
        try:
            print('%g' % float(value))
        except ValueError:
            print('-')
    else:
        print(str((int(value) + 2 ** 31) % 2 ** 32 - 2 ** 31) if re.fullmatch(r'-?\d+', value)
              else '-')
)", queries);
    // This one stream is read in two places: the operand answers here, the row answers in the
    // final loop.
    std::istringstream answer(answers);
    std::map<const Operand *, std::string> text, leading, ruffle_text;
    for (const Operand &v : values) {
        std::getline(answer, text[&v]);
        std::getline(answer, leading[&v]);
    }
    // A pass of its own, because the ToString rows come last while the rule for string sums needs
    // their texts for the Add2 rows before them.
    for (const Row &row : rows) {
        if (row.operation == "ToString")
            ruffle_text[row.a] = row.ruffle;
    }

    // The player's own rules where they differ from Flash; a differing row must follow one.
    auto kind = [](const Operand *v) { return v->value.getType(); };
    auto isNumber = [&](const Operand *v) { return v->value.isNumber(); };
    auto isString = [&](const Operand *v) { return kind(v) == FlashVariable::TYPE_STRING; };
    // The kind is checked first so that getDouble() is asked only of a double, the kind of the one
    // NaN operand.
    auto isNaN = [&](const Operand *v) {
        return kind(v) == FlashVariable::TYPE_DOUBLE && std::isnan(v->value.getDouble());
    };
    auto isNullish = [&](const Operand *v) {
        return v->value.isNull() || v->value.isUndefined();
    };
    auto boolean = [](bool value) { return std::string(value ? "true" : "false"); };
    // holds() gets the row with Ruffle's text as '%g' and as a wrapped integer, each "-" if the
    // text is no such number. The name is also the key under which matches are counted.
    struct Rule {
        const char *name;
        std::function<bool(const Row &, const std::string &g, const std::string &wrapped)> holds;
    };
    // The order matters: a differing row is credited to the first rule that holds.
    const Rule rules[] = {
        {"number texts by %g",
         [&](const Row &row, const std::string &g, const std::string &) {
             return g != "-" && row.ours == g;
         }},
        {"string sums join the operands' texts (numbers by %g)",
         [&](const Row &row, const std::string &, const std::string &) {
             // For 'a' + 7 / 3 ours is "a2.33333" and Ruffle's has more digits. Requiring Ruffle's
             // sum to be its own two texts joined shows that only the number format differs.
             return row.operation == "Add2" && (isString(row.a) || isString(row.b)) &&
                    row.ours == text[row.a] + text[row.b] &&
                    row.ruffle == ruffle_text[row.a] + ruffle_text[row.b];
         }},
        {"int sums wrap at 32 bits",
         [&](const Row &row, const std::string &, const std::string &wrapped) {
             // 0x7fffffff + 1 is 2147483648 in Ruffle and -2147483648 here. Kinds up to TYPE_BOOL
             // stand for the integer ones, so a boolean adds as 0 or 1.
             return row.operation == "Add2" && isNumber(row.a) && isNumber(row.b) &&
                    kind(row.a) <= FlashVariable::TYPE_BOOL &&
                    kind(row.b) <= FlashVariable::TYPE_BOOL && row.ours == wrapped;
         }},
        {"a number equals a string only when its text does (1 == \"1.0\" is false)",
         [&](const Row &row, const std::string &, const std::string &) {
             if (row.operation != "Equals2")
                 return false;
             // Finds the number on either side. With two numbers or none, the check below fails,
             // so no separate test is needed.
             const Operand *number = isNumber(row.a) ? row.a : row.b;
             const Operand *string = number == row.a ? row.b : row.a;
             return isNumber(number) && isString(string) &&
                    row.ours == boolean(text[number] == text[string]);
         }},
        {"a NaN is never equal, and orders false",
         [&](const Row &row, const std::string &, const std::string &) {
             // The test of row.b must come first, since isNaN() would follow a null pointer on
             // unary rows.
             return row.b && (isNaN(row.a) || isNaN(row.b)) && isNumber(row.a) && isNumber(row.b) &&
                    row.operation != "Add2" && row.ours == "false";
         }},
        {"null and undefined equal only themselves",
         [&](const Row &row, const std::string &, const std::string &) {
             return row.b && row.operation == "Equals2" && isNullish(row.a) && isNullish(row.b) &&
                    row.ours == boolean(kind(row.a) == kind(row.b));
         }},
        {"a number plus null or undefined is undefined; null on the left counts as 0",
         [&](const Row &row, const std::string &, const std::string &) {
             if (row.operation != "Add2" || !(isNullish(row.a) || isNullish(row.b)))
                 return false;
             // The sum depends on the side: null + 2.5 is 2.5, but 2.5 + null is undefined. A
             // boolean on the right gives its integer, so null + true is "1" and not "true".
             if (row.a->value.isNull() && isNumber(row.b))
                 return row.ours == (kind(row.b) == FlashVariable::TYPE_BOOL
                                         ? std::to_string(row.b->value.getInt())
                                         : text[row.b]);
             return row.ours == "undefined";
         }},
        {"null, undefined and strings become numbers by their leading digits (0 without)",
         [&](const Row &row, const std::string &, const std::string &) {
             if (row.operation != "ToNumber")
                 return false;
             // A number's leading entry is "-", which no result equals, so number operands cannot
             // pass by this rule.
             return isNullish(row.a) ? row.ours == "0" : row.ours == leading[row.a];
         }},
        {"a string orders against a number by their texts",
         [&](const Row &row, const std::string &, const std::string &) {
             if (!row.b)
                 return false;
             bool mixed = (isString(row.a) && isNumber(row.b)) ||
                          (isNumber(row.a) && isString(row.b));
             if (!mixed || (row.operation != "Less2" && row.operation != "Greater"))
                 return false;
             // Texts compare character by character: 2.5 < '10' is false here because "2" sorts
             // after "1", though it is true for the numbers.
             const std::string &x = text[row.a], &y = text[row.b];
             return row.ours == boolean(row.operation == "Less2" ? x < y : x > y);
         }},
    };
    std::map<std::string, int> counts;
    int equal = 0;
    for (const Row &row : rows) {
        // Both answers are read before the shortcut for equal rows; skipping them there would
        // misalign the stream for the rows that follow.
        std::string g, wrapped;
        std::getline(answer, g);
        std::getline(answer, wrapped);
        if (row.ours == row.ruffle) {
            equal++;
            continue;
        }
        const Rule *rule = nullptr;
        for (const Rule &r : rules) {
            if (r.holds(row, g, wrapped)) {
                rule = &r;
                break;
            }
        }
        if (rule)
            counts[rule->name]++;
        else
            ADD_FAILURE() << row.operation << "(" << row.a->push << (row.b ? ", " : "")
                          << (row.b ? row.b->push : "") << "): ours \"" << row.ours
                          << "\", Ruffle \"" << row.ruffle << "\", no rule of ours says so";
    }
    // Most rows agree; every rule above is met by some row.
    EXPECT_GT(equal, int(rows.size()) * 3 / 4);
    // Looking up a rule that was never credited yields 0 and fails. A rule therefore has to be the
    // first match of some row, and one made needless by an earlier rule shows up here.
    for (const Rule &r : rules)
        EXPECT_GT(counts[r.name], 0) << r.name;
    // None of these operand kinds may make an operation or conversion log an error.
    EXPECT_EQ(log.errors, "");
}

} // namespace

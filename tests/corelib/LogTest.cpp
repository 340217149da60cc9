// The log file, escaping and the fan-out of one report to its sinks.

#include "corelib/Log.h"
#include "corelib/LogLimit.h"
#include "corelib/String.h"
#include "tests/support/LogFiles.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// One row of the escaping table. The expected text is compared after maskStamps has replaced the
// stamps, so a row holds at any time of day.
struct EscapeCase {
    const char *text;
    const char *escaped; // "@ " marks a time stamp
};

// GoogleTest calls this overload to name a parameter in its output. Newlines and tabs are spelled
// out so that a case stays on one line, and the empty text gets a visible marker.
void PrintTo(const EscapeCase &c, std::ostream *os) {
    if (*c.text == '\0')
        *os << "(empty)";
    for (const char *s = c.text; *s; s++)
        *os << (*s == '\n' ? "\\n" : *s == '\t' ? "\\t" : std::string(1, *s));
}

class LogEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(LogEscape, MatchesTable) {
    EXPECT_EQ(maskStamps(Log::escape(GetParam().text).get()), GetParam().escaped);
}

// Each line of the input gets a stamp of its own, and one trailing newline is dropped rather than
// starting another line: "\n" gives one stamp, "\n\n" gives two with a break between them. An
// existing entity is escaped again, so "&lt;" shows as typed. The literal after \x01 is split
// because b is a hex digit and would otherwise become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogEscape,
    testing::Values(EscapeCase{"a<b>\tc\n", "@ a&lt;b&gt;&#160; &#160; c"},
                    EscapeCase{"one\ntwo\n", "@ one<br/>@ two"},
                    EscapeCase{"x & y \"q\" 'r' 100%", "@ x &amp; y \"q\" 'r' 100%"},
                    EscapeCase{"&lt;", "@ &amp;lt;"}, EscapeCase{"", "@ "}, EscapeCase{"\n", "@ "},
                    EscapeCase{"\n\n", "@ <br/>@ "}, EscapeCase{"a\n\nb", "@ a<br/>@ <br/>@ b"},
                    EscapeCase{"\xc3\xa9t\xc3\xa9\n", "@ \xc3\xa9t\xc3\xa9"},
                    // Control bytes but tab and newline are written out.
                    EscapeCase{"a\x01" "b\x1b[31m\r\x1f\x7f\n",
                               "@ a\\x01b\\x1b[31m\\x0d\\x1f\x7f"},
                    EscapeCase{"\x02<\x02", "@ \\x02&lt;\\x02"}));

// Each '<' becomes four characters, so 300 input bytes yield 1200 bytes behind the stamp. A result
// buffer sized by the input length would not hold them.
TEST(Log, EscapingALongTextGrowsTheResult) {
    std::string text(300, '<');
    std::string expected = "@ ";
    for (int i = 0; i < 300; i++)
        expected += "&lt;";
    EXPECT_EQ(maskStamps(Log::escape(text.c_str()).get()), expected);
}

// The stamp takes nine characters, such as "09:05:07 ", and with its terminator fits the 16 bytes.
std::string localStamp() {
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char stamp[16];
    strftime(stamp, sizeof(stamp), "%H:%M:%S ", &local);
    return stamp;
}

// The clock may tick between the calls, so the stamp is bracketed by two samples and may match
// either one.
TEST(Log, TimeStampIsTheLocalTime) {
    std::string before = localStamp();
    std::string stamp = Log::timeStamp().get();
    std::string after = localStamp();
    EXPECT_TRUE(stamp == before || stamp == after) << stamp;
}

TEST(Log, FileHoldsHeaderEntriesAndClosingTags) {
    std::string path = logPath();
    ASSERT_EQ(Log::open(path.c_str()), 1);
    // The header is read back while the log is still open, so it has to reach the file without
    // waiting for Log::close.
    EXPECT_EQ(maskStamps(readFile(path)), LOG_HEADER);
    CaptureStdout();
    CaptureStderr();
    Log::message("first\tline\nsecond & <last>\n");
    Log::warning("%d%% done\n", 50);
    Log::error("error\n");
    // Closing reports "Shutdown" on standard output itself, which is why the captures are read
    // only after it.
    EXPECT_EQ(Log::close(), 1);
    EXPECT_EQ(GetCapturedStdout(), "first\tline\nsecond & <last>\nShutdown\n");
    EXPECT_EQ(GetCapturedStderr(), "50% done\nerror\n");
    // A report becomes one div whose class is its level letter. Line breaks inside the report
    // become br elements with a new stamp, while its final newline leaves no trace.
    EXPECT_EQ(
        maskStamps(readFile(path)),
        std::string(LOG_HEADER) +
            "<div class=\"m\">@ first&#160; &#160; line<br/>@ second &amp; &lt;last&gt;</div>\n"
            "<div class=\"w\">@ 50% done</div>\n"
            "<div class=\"e\">@ error</div>\n" +
            LOG_FOOTER);
    EXPECT_EQ(xmllint(path), "");
}

TEST(Log, OpeningAgainFinishesThePreviousFile) {
    std::string first = logPath();
    std::string second = first + ".second.html";
    ASSERT_EQ(Log::open(first.c_str()), 1);
    ASSERT_EQ(Log::open(second.c_str()), 1);
    CaptureStdout();
    Log::close();
    GetCapturedStdout();
    // The first file ends with the bare closing tags and has no entries. The report made by
    // Log::close comes when the second file is already the open one.
    EXPECT_EQ(maskStamps(readFile(first)), std::string(LOG_HEADER) + "</div>\n</body></html>\n");
    EXPECT_EQ(xmllint(first), "");
    EXPECT_EQ(xmllint(second), "");
}

TEST(Log, OpenFailsWhenTheFileCannotBeCreated) {
    // The directory does not exist, so the open returns 0. Reporting and closing must still work
    // without a file, and closing still prints its "Shutdown".
    EXPECT_EQ(Log::open((testing::TempDir() + "no/such/dir/log.html").c_str()), 0);
    CaptureStdout();
    Log::message("still reported\n");
    Log::close();
    EXPECT_EQ(GetCapturedStdout(), "still reported\nShutdown\n");
}

// A program whose standard output is its own data moves the messages to standard error; the
// other sinks see them as before.
TEST(Log, MessagesCanMoveToStandardError) {
    LogRecorder list(Log::setMessageList);
    Log::setMessageOutput(1);
    CaptureStdout();
    CaptureStderr();
    Log::message("moved\n");
    Log::error("error\n");
    // The output setting is global to Log. Setting it back both checks the way back and keeps
    // later tests on standard output.
    Log::setMessageOutput(0);
    Log::message("back\n");
    EXPECT_EQ(GetCapturedStdout(), "back\n");
    EXPECT_EQ(GetCapturedStderr(), "moved\nerror\n");
    // A recorded report is the level letter followed directly by the text, so "moved" at level m
    // reads "mmoved".
    EXPECT_EQ(list.reports, (std::vector<std::string>{"mmoved\n", "eerror\n", "mback\n"}));
}

// A text taken from a file reaches the terminal, the sinks and the file without its control
// bytes; the file stays well-formed.
TEST(Log, EverySinkGetsControlBytesWrittenOut) {
    std::string path = logPath();
    ASSERT_EQ(Log::open(path.c_str()), 1);
    LogRecorder list(Log::setMessageList);
    CaptureStdout();
    CaptureStderr();
    // The control bytes arrive through an argument, not the format, so the replacement has to work
    // on the formatted text. Byte 1 becomes the four characters \x01, while the tab stays a tab
    // for the terminal and the list.
    Log::error("can't load \"%s\"\n", "a\x01\x0c\tb");
    Log::close();
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "can't load \"a\\x01\\x0c\tb\"\n");
    // The list is expected to hold the error alone, although Log::close ran while the recorder was
    // still attached.
    EXPECT_EQ(list.reports, std::vector<std::string>{"ecan't load \"a\\x01\\x0c\tb\"\n"});
    EXPECT_EQ(xmllint(path), "");
}

using Report = void (*)(const char *format, ...);

struct LevelCase {
    Report report;
    // The same letter leads a recorded report and serves as the class of the entry in the file.
    char level;
    bool toStderr;
};

void PrintTo(const LevelCase &c, std::ostream *os) {
    *os << "level " << c.level;
}

class LogLevel : public testing::TestWithParam<LevelCase> {};

// The text carries a percent sign: every sink must receive it as data, not as a format.
TEST_P(LogLevel, ReachesEverySinkOfItsLevel) {
    const LevelCase &level = GetParam();
    std::string path = logPath();
    LogRecorder list(Log::setMessageList);
    LogRecorder console;
    ASSERT_EQ(Log::open(path.c_str()), 1);
    CaptureStdout();
    CaptureStderr();
    level.report("%s\n", "100%s <done>");
    std::string out = GetCapturedStdout();
    std::string err = GetCapturedStderr();
    // With the console detached before Log::close, the closing report cannot end up in
    // console.reports. The second capture likewise keeps it out of the output compared below.
    Log::setConsole(nullptr);
    CaptureStdout();
    Log::close();
    GetCapturedStdout();

    EXPECT_EQ(level.toStderr ? err : out, "100%s <done>\n");
    // The other stream must stay empty, so a report sent to both would fail here.
    EXPECT_EQ(level.toStderr ? out : err, "");
    // Adding a char to a std::string prepends the letter; for level e this gives "e100%s <done>"
    // and a newline.
    std::vector<std::string> reported = {level.level + std::string("100%s <done>\n")};
    EXPECT_EQ(console.reports, reported);
    EXPECT_EQ(list.reports, reported);
    std::string entry =
        std::string("<div class=\"") + level.level + "\">@ 100%s &lt;done&gt;</div>\n";
    EXPECT_EQ(maskStamps(readFile(path)), LOG_HEADER + entry + LOG_FOOTER);
    EXPECT_EQ(xmllint(path), "");
}

INSTANTIATE_TEST_SUITE_P(Levels, LogLevel,
                         testing::Values(LevelCase{Log::message, 'm', false},
                                         LevelCase{Log::warning, 'w', true},
                                         LevelCase{Log::error, 'e', true}));

TEST(Log, WithoutAFileAWarningStillReachesTheOtherSinks) {
    LogRecorder list(Log::setMessageList);
    LogRecorder console;
    CaptureStderr();
    Log::warning("no file\n");
    EXPECT_EQ(GetCapturedStderr(), "no file\n");
    Log::setConsole(nullptr);
    EXPECT_EQ(console.reports, std::vector<std::string>{"wno file\n"});
    EXPECT_EQ(list.reports, std::vector<std::string>{"wno file\n"});
}

// The recorder is gone before the error is reported, so its destruction must leave no message list
// behind for the report to reach.
TEST(Log, WithoutAMessageListReportsSkipIt) {
    { LogRecorder list(Log::setMessageList); }
    CaptureStderr();
    Log::error("no list\n");
    EXPECT_EQ(GetCapturedStderr(), "no list\n");
}

// Within a limit each warning or error format goes out `repeats` times, whatever its arguments,
// and only while every limit around it takes it too; the held-back reports are counted in one
// summary when the scope closes, itself a report of the limits around. Messages always go out,
// and outside every limit nothing is held back.
TEST(Log, ALimitHoldsBackRepeatsAndCountsThem) {
    LogRecorder console;
    CaptureStdout();
    CaptureStderr();
    {
        LogLimit outer(1, "outer: %d held\n");
        {
            LogLimit inner(2, "inner: %d held\n");
            // With i = 0 both formats pass both limits. With i = 1 the inner limit still takes
            // them but the outer one holds them back, which makes two for the outer count. From i
            // = 2 to 4 the inner limit holds back both, three errors and three warnings, hence
            // "inner: 6 held".
            for (int i = 0; i < 5; i++) {
                Log::error("bad offset %d\n", i);
                Log::warning("odd\n");
                Log::message("step %d\n", i);
            }
        }
        // The outer limit has already let this format out once, so these two join the two from the
        // loop: "outer: 4 held". The inner summary passed because its own format was new to the
        // outer limit.
        Log::error("bad offset %d\n", 9);
        Log::error("bad offset %d\n", 10);
    }
    // No limit is open any more, so the format goes out again despite its earlier repeats.
    Log::error("bad offset %d\n", 11);
    GetCapturedStderr();
    GetCapturedStdout();
    EXPECT_EQ(console.texts("e"), (std::vector<std::string>{"bad offset 0\n", "inner: 6 held\n",
                                                            "outer: 4 held\n", "bad offset 11\n"}));
    EXPECT_EQ(console.texts("w"), std::vector<std::string>{"odd\n"});
    EXPECT_EQ(console.texts("m").size(), 5u);
}

} // namespace

/*
 * Answers Date getters from the clock at the moment of the call. The calendar getters share one
 * functor that differs just in the field it reads, and all date objects share one table of
 * natives, acquired in the constructor and released in the destructor.
 */
#include "flash/FlashObjectDate.h"

#include "corelib/Timer.h"
#include "flash/FlashFunction.h"

#include <ctime>

namespace {

// The calendar field a getter reads.
struct FlashDateField {
    int (*field)(const std::tm &);
    FlashVariable operator()() const {
        std::time_t now = std::time(nullptr);
        std::tm local = {};
        // localtime_r fills the caller's struct, so no static buffer is shared between calls.
        localtime_r(&now, &local);
        return FlashVariable(field(local));
    }
};

FlashVariable flash_date_get_milliseconds() {
    // Microseconds to milliseconds, then the part below a second: 12345678 gives 12345 and then
    // 345.
    return FlashVariable(int(Timer::getTime() / 1000 % 1000));
}

void buildDateNatives(FlashNatives &table) {
    auto field = [&](const char *name, int (*read)(const std::tm &)) {
        table.add(name, makeFlashFunction<40>(FlashDateField{read}));
    };
    // tm_year counts from 1900, so 2024 reads as 124 here and as 2024 from getFullYear.
    field("getYear", [](const std::tm &t) { return t.tm_year; });
    field("getFullYear", [](const std::tm &t) { return t.tm_year + 1900; });
    field("getMonth", [](const std::tm &t) { return t.tm_mon + 1; });
    field("getDate", [](const std::tm &t) { return t.tm_mday; });
    field("getDay", [](const std::tm &t) { return t.tm_wday; });
    field("getHours", [](const std::tm &t) { return t.tm_hour; });
    field("getMinutes", [](const std::tm &t) { return t.tm_min; });
    field("getSeconds", [](const std::tm &t) { return t.tm_sec; });
    table.add("getMilliseconds", makeFlashFunction<40>(&flash_date_get_milliseconds));
}

FlashSharedNatives date_natives(&buildDateNatives);

} // namespace

FlashObjectDate::FlashObjectDate(Flash *movie) : FlashObject(TYPE_DATE, movie) {
    setNatives(date_natives.acquire());
}

FlashObjectDate::~FlashObjectDate() {
    // The pointer goes before the share does, as release may drop the table.
    setNatives(nullptr);
    date_natives.release();
}

#include "dos/dos_time.h"

#include <cstdlib>
#include <string>

namespace host::dos {

void ToDosStamp(time_t when, uint16_t* date, uint16_t* time) {
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
        *date = (0 << 9) | (1 << 5) | 1;
        *time = 0;
        return;
    }
    if (local.tm_year > 80 + 127) {
        *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                  local.tm_mday);
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

time_t FromDosStamp(uint16_t date, uint16_t time) {
    // mktime looks at the zone file again on every call (a host call each time), and the members
    // of an archive mostly share a few stamps: the last conversion is kept, with the zone it was
    // made in.
    struct Conversion {
        bool valid = false;
        uint16_t date = 0;
        uint16_t time = 0;
        std::string zone;
        time_t result = 0;
    };
    static Conversion last;
    const char* zone = std::getenv("TZ");
    std::string zoneText = zone == nullptr ? std::string(1, '\0') : std::string(zone);
    if (last.valid && last.date == date && last.time == time && last.zone == zoneText) {
        return last.result;
    }
    struct tm local {};
    local.tm_year = 80 + (date >> 9);
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    last = {true, date, time, std::move(zoneText), mktime(&local)};
    return last.result;
}

bool HostTimeHolds(uint16_t date, uint16_t time) {
    // Asked for every member closed, mostly with the stamp before: the last answer is kept with
    // the host time it was for (which moves with the zone).
    struct Answer {
        bool valid = false;
        uint16_t date = 0;
        uint16_t time = 0;
        time_t when = 0;
        bool holds = false;
    };
    static Answer last;
    time_t when = FromDosStamp(date, time);
    if (last.valid && last.date == date && last.time == time && last.when == when) {
        return last.holds;
    }
    uint16_t backDate = 0;
    uint16_t backTime = 0;
    ToDosStamp(when, &backDate, &backTime);
    last = {true, date, time, when, backDate == date && backTime == time};
    return last.holds;
}

} // namespace host::dos

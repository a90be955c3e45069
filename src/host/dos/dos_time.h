// DOS packed date and time in the machine's local time zone, 2-second steps.
#pragma once

#include <cstdint>
#include <ctime>

namespace host::dos {

// Times before 1980 give 1980-01-01 00:00:00, times after 2107 give 2107-12-31 23:59:58.
void ToDosStamp(time_t when, uint16_t* date, uint16_t* time);
// Fields out of range (month 0, hour 25, ...) are carried over as mktime normalises them.
time_t FromDosStamp(uint16_t date, uint16_t time);
// True when the host time of the stamp gives the same stamp back (no field out of range, no
// local time skipped by a change of the clock).
bool HostTimeHolds(uint16_t date, uint16_t time);

} // namespace host::dos

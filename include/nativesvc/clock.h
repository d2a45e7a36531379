// The internet clock: the New York time read from a time web page (SyncTime), US Eastern time
// from the computer's own clock (GetNowEST, GetESTOffset), and the clock keywords and written
// dates and times of DateTimeFromText.
#pragma once
#include <nativesvc/datetime.h>
#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>

/// Reads the time shown by the time page "http://HOST/New_York" (HOST: the setting "TimeHost"
/// of the section "INTERNET"). Mode 1 waits for the page's clock to move on: the first reading
/// is only remembered and the page is fetched again until it shows another time; any other mode
/// takes the first reading. While no reading is accepted the page is fetched again after a short
/// pause, until "SyncTimeLimitMs" (default 5000) has passed since the call began.
/// \returns 0 with \p value set and \p message the reading in style 0 ("20240105 10:42:07");
/// -1 "SyncTime: Internet open error!"; -2 "SyncTime: URL open error!"; -3 "SyncTime: URL
/// reading error!"; -5 no reading accepted within the limit (\p message: the last message set).
NSVC_API int SyncTime(DateTime& value, CTxt& message, int mode);

/// Scans one fetched page line by line (through the line reader) for the clock's markers, as
/// SyncTime does with each page: \p first is the remembered reading of mode 1 (empty at first).
/// \returns 0 when a reading was accepted (value and message set), -5 when this page gave none
/// (message: "SetGMT:  Clould not find Universal time" or the last rejected line's
/// "Invalid date/time in %s (%d, %d)", or in mode 1 the unchanged reading).
NSVC_API int ScanClockPage(const char* page, int length, DateTime& value, DateTime& first,
                           CTxt& message, int mode);

/// Sets \p value from \p text: "" clears it; "Now" and "Today" give the local time and date;
/// "NowEST" the Eastern time, "TodayEST" and "LIVE" the Eastern date (keywords in any case);
/// otherwise a date and an optional time ("2024-01-05 10:30", "1/5/2024 2:30 PM", "20240105"),
/// or a time alone ("14:30"), which is taken on today's local date.
/// \returns 0 set (or cleared); -1 bad date; -2 bad time; -3 neither a keyword nor a number.
NSVC_API int DateTimeFromText(DateTime& value, const char* text);

/// Sets \p value to the current US Eastern time: UTC shifted by GetESTOffset().
NSVC_API void GetNowEST(DateTime& value);

/// The Eastern offset from UTC in seconds: -14400 while the local zone keeps daylight-saving
/// time, else -18000 (also when the zone's state cannot be told).
NSVC_API int GetESTOffset();

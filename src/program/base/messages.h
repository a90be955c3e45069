// The program's fixed English texts, each with the trailing blanks it is shown with. Error boxes
// read "'name' message" (base/errors.h).
#pragma once

// Error boxes.
inline constexpr const char MSG_OPEN_ERROR[] = "Open Error    ";
inline constexpr const char MSG_READ_ERROR[] = "Reading Error ";
inline constexpr const char MSG_DATA_LOST[] = "A part of data is lost";
inline constexpr const char MSG_BAD_HEADER[] = "Header is incorrect.";
inline constexpr const char MSG_ALTERED[] = "This is altered.";
inline constexpr const char MSG_CRC_ERROR[] = "CRC Error ";
inline constexpr const char MSG_CLOSE_ERROR[] = "Close Error   ";
inline constexpr const char MSG_BAD_TABLE[] = "Bad table";
inline constexpr const char MSG_WRITE_ERROR[] = "Writting Error";

// The overwrite question, "'path' Overwritting OK?".
inline constexpr const char MSG_OVERWRITE[] = "Overwritting OK?";
// The percentage shown when a member's output is opened; progress then counts up from it.
inline constexpr const char EXTRACT_ZERO[] = "Extract0%";
// The main dialog's answer to a destination with a blank in it.
inline constexpr const char MSG_INVALID_DIRECTORY[] = "Invalid Directory Name     ";

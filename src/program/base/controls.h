// Control ids of the dialogs and the resource ids of the program.
#pragma once

#include "base/context.h"
#include "program.h"

constexpr i16 IDC_DEST_DIR = 100;
constexpr i16 IDC_MEMBER_NAME = 101;
constexpr i16 IDC_PERCENT = 102;
constexpr i16 IDC_DIR_LABEL = 103;
constexpr i16 IDC_BROWSE = 104;

constexpr u16 IDI_SFX = PROGRAM_ICON_ID;

constexpr UINT AUTO_START_TIMER = 1;
constexpr UINT AUTO_START_DELAY = 700;

// Controls of the directory browser's template: the common dialog's own ids, which it fills.
constexpr i16 IDC_BROWSER_CURDIR = stc1;
constexpr i16 IDC_BROWSER_DIRS = lst2;
constexpr i16 IDC_BROWSER_DRIVES = cmb2;

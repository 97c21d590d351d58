// Resource and control ids, shared by app.rc and the code.
#pragma once

#define IDD_PANEL 101
#define IDI_APP 102
#define IDM_ABOUT 103
#define IDR_MENU 104
#define IDD_ABOUT 105
#define IDM_EXIT 40002
#define IDM_HOMEPAGE 40023

// Converter panel (dialog 101); the start button is IDOK.
#define IDC_GAME_FOLDER 1001
#define IDC_OUTPUT_FOLDER 1002
#define IDC_PROGRESS 1003
#define IDC_BROWSE_GAME 1004
#define IDC_BROWSE_OUTPUT 1005
#define IDC_MODE 1006
#define IDC_FILE_SET 1007
#define IDC_PERCENT 1008
#define IDC_STATUS 1010

// About box (dialog 105).
#define IDC_VERSION 1000
#define IDC_HAS_MMX 1001
#define IDC_HAS_3DNOW 1002
#define IDC_HAS_SSE 1003

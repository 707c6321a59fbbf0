// Resource ids of the launcher: dialogs (IDD_), bitmaps (IDB_), icons (IDI_), controls (IDC_).
#pragma once

#define IDR_MANIFEST 1

// The program's icon, shown for Launcher.exe and, through AUTORUN.INF, for the disc
#define IDI_LAUNCHER 100

// Launcher main dialog (Quit is IDCANCEL)
#define IDD_LAUNCHER 101
#define IDB_BACKGROUND 104
#define IDC_INSTALL_PLAY 1000
#define IDC_UNINSTALL 1001
#define IDC_SELECT_VIDEO_CARD 1005
#define IDC_BACKGROUND 1009
#define IDC_CALIBRATE_JOYSTICK 1011
#define IDC_VIEW_README 1013
#define IDC_OPENGL_SETUP 1014

// Install options dialog
#define IDD_INSTALL_OPTIONS 105
#define IDC_OPT_MINIMUM 1008
#define IDC_OPT_MEDIUM 1010
#define IDC_OPT_FULL 1012
#define IDC_OPT_DIRECTORY 1015
#define IDC_OPT_MINIMUM_BYTES 1016
#define IDC_OPT_MEDIUM_BYTES 1017
#define IDC_OPT_FULL_BYTES 1018
#define IDC_OPT_REQUIRED 1019
#define IDC_OPT_INSTALL 1020
#define IDC_OPT_CHANGE_DIRECTORY 1021
#define IDC_OPT_AVAILABLE 1022
#define IDC_OPT_DESKTOP_ICON 1024
#define IDC_OPT_INSTALL_TO_LABEL 1025
#define IDC_OPT_REQUIRED_LABEL 1026
#define IDC_OPT_AVAILABLE_LABEL 1027
#define IDC_OPT_DESCRIPTION 1038
// The row for a disc of several languages, shown only there, and the frame it extends
#define IDC_OPT_FRAME 1044
#define IDC_OPT_LANGUAGE_LABEL 1045
#define IDC_OPT_LANGUAGE 1046

// Install directory chooser
#define IDD_GET_PATH 115
#define IDC_PATH_EDIT 1002
#define IDC_PATH_LIST 1004
#define IDC_PATH_EDIT_LABEL 1042
#define IDC_PATH_LIST_LABEL 1043

// Progress dialog
#define IDD_PROGRESS 108
#define IDC_PB_BAR 1006
#define IDC_PB_STATUS 1007
#define IDC_PB_HEADING 1036
#define IDC_PB_TEXT1 1037
#define IDC_PB_TEXT2 1038
#define IDC_PB_TEXT3 1039
#define IDC_PB_TEXT4 1040
#define IDC_PB_CANCEL 1041

// Insert-disc prompt (OK is IDOK, Cancel is IDCANCEL)
#define IDD_INSERT_CD 109
#define IDB_INSERT_CD 110
#define IDB_INSERT_CD_CANCEL 111
#define IDB_INSERT_CD_OK 112
#define IDC_INSERT_CD_PICTURE 1030

// Video Card Selection dialog
#define IDD_VIDEO_CARD 106
#define IDC_VIDEO_CARD_LIST 1023
#define IDC_VIDEO_CARD_LABEL 1028

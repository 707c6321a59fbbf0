// Resource ids of the launcher: dialogs (IDD_), bitmaps (IDB_), controls (IDC_).
#pragma once

#define IDR_MANIFEST 1

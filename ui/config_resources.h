/* The configuration window's resources, described once: the resource script of the Windows
   plugin (ui/vlk114.rc) and the stand-in's copy (ui/config_resources.cpp) both expand these
   lists, so the two cannot differ. Plain preprocessor text, read by the resource compiler too. */
#ifndef VELKOR_UI_CONFIG_RESOURCES_H
#define VELKOR_UI_CONFIG_RESOURCES_H

/* Resource identifiers. The library carries no icon 107 and no accelerator table 106: the
   window class has no icon of its own and no key is an accelerator. */
#define IDD_CONFIG 101
#define IDR_CONFIG_MENU 103
#define IDS_CONFIG_TITLE 104
#define IDS_CONFIG_CLASS 105
#define IDR_CONFIG_ACCELERATORS 106
#define IDI_CONFIG 107

/* Controls of dialog 101. */
#define IDC_LOG 1003
#define IDC_ARGUMENT 1005
#define IDC_TREE 1012
#define IDC_RUN 1013
#define IDC_HELP_TEXT 1014
#define IDC_OK 1016
#define IDC_ONOFF 1017

/* Menu 103. */
#define IDM_ENABLE_LAUNCHER 40004
#define IDM_DISABLE_LAUNCHER 40005
#define IDM_PRIORITY_LOWEST 40009
#define IDM_PRIORITY_LOW 40010
#define IDM_PRIORITY_NORMAL 40011
#define IDM_PRIORITY_HIGH 40012
#define IDM_PRIORITY_HIGHEST 40013
#define IDM_LOG_TO_WGTOUR 40015

#define CONFIG_TITLE "Velkor Config"
#define CONFIG_CLASS_NAME "Velkor Config"

/* Styles, with the values of the Windows constants (the script includes no system header). */
#define RES_WS_CHILD 0x40000000L
#define RES_WS_VISIBLE 0x10000000L
#define RES_WS_BORDER 0x00800000L
#define RES_WS_VSCROLL 0x00200000L
#define RES_WS_TABSTOP 0x00010000L
#define RES_DS_SETFONT 0x0040L
#define RES_DS_FIXEDSYS 0x0008L
#define RES_DS_CONTROL 0x0400L
#define RES_SS_CENTER 0x0001L
#define RES_BS_PUSHBUTTON 0x0000L
#define RES_BS_AUTOCHECKBOX 0x0003L
#define RES_ES_MULTILINE 0x0004L
#define RES_ES_AUTOVSCROLL 0x0040L
#define RES_ES_AUTOHSCROLL 0x0080L
#define RES_ES_READONLY 0x0800L
#define RES_TVS_HASBUTTONS 0x0001L
#define RES_TVS_HASLINES 0x0002L
#define RES_TVS_LINESATROOT 0x0004L
#define RES_TVS_DISABLEDRAGDROP 0x0010L
#define RES_TVS_NOTOOLTIPS 0x0080L

/* Dialog 101: a child of the window, in dialog units. */
#define CONFIG_DIALOG_STYLE (RES_DS_SETFONT | RES_DS_FIXEDSYS | RES_DS_CONTROL | RES_WS_CHILD | RES_WS_VISIBLE)
#define CONFIG_DIALOG_WIDTH 288
#define CONFIG_DIALOG_HEIGHT 266
#define CONFIG_DIALOG_FONT "MS Shell Dlg"
#define CONFIG_DIALOG_POINTS 8

/* X(id, class, text, style, SHOWN or HIDDEN, x, y, width, height) for each control, in tab
   order; every control is a child window (RES_WS_CHILD is added by the expansions). */
#define CONFIG_DIALOG_CONTROLS(X)                                                                  \
  X(IDC_TREE, "SysTreeView32", "",                                                                 \
    RES_TVS_HASBUTTONS | RES_TVS_HASLINES | RES_TVS_LINESATROOT | RES_TVS_DISABLEDRAGDROP |        \
        RES_TVS_NOTOOLTIPS | RES_WS_BORDER | RES_WS_TABSTOP,                                       \
    SHOWN, 0, 0, 287, 123)                                                                         \
  X(IDC_HELP_TEXT, "Static", "", RES_SS_CENTER, SHOWN, 5, 127, 277, 24)                            \
  X(IDC_RUN, "Button", "Run Command", RES_BS_PUSHBUTTON | RES_WS_TABSTOP, HIDDEN, 110, 157, 66, 16) \
  X(IDC_ONOFF, "Button", "ON/OFF", RES_BS_AUTOCHECKBOX | RES_WS_TABSTOP, HIDDEN, 121, 153, 45, 15)  \
  X(IDC_ARGUMENT, "Edit", "", RES_ES_AUTOHSCROLL | RES_WS_BORDER | RES_WS_TABSTOP, HIDDEN, 30, 156, \
    168, 16)                                                                                       \
  X(IDC_OK, "Button", "OK", RES_BS_PUSHBUTTON | RES_WS_TABSTOP, HIDDEN, 206, 156, 51, 16)           \
  X(IDC_LOG, "Edit", "",                                                                           \
    RES_ES_MULTILINE | RES_ES_AUTOVSCROLL | RES_ES_READONLY | RES_WS_VSCROLL | RES_WS_BORDER,       \
    SHOWN, 0, 175, 287, 91)

/* Menu 103, a menu bar of two pop-ups: POPUP(text) ... END_POPUP around ITEM(text, id, PLAIN,
   GRAYED or CHECKED) and SEPARATOR. */
#define CONFIG_MENU(POPUP, ITEM, SEPARATOR, END_POPUP)            \
  POPUP("Main")                                                  \
  ITEM("Enable Launcher", IDM_ENABLE_LAUNCHER, PLAIN)            \
  ITEM("Disable Launcher", IDM_DISABLE_LAUNCHER, GRAYED)         \
  SEPARATOR                                                      \
  ITEM("Log to WGTour", IDM_LOG_TO_WGTOUR, PLAIN)                \
  END_POPUP                                                      \
  POPUP("Priority")                                              \
  ITEM("Lowest", IDM_PRIORITY_LOWEST, PLAIN)                     \
  ITEM("Low", IDM_PRIORITY_LOW, PLAIN)                           \
  ITEM("Normal", IDM_PRIORITY_NORMAL, CHECKED)                   \
  ITEM("High", IDM_PRIORITY_HIGH, PLAIN)                         \
  ITEM("Highest", IDM_PRIORITY_HIGHEST, PLAIN)                   \
  END_POPUP

/* The string table: X(id, text). */
#define CONFIG_STRINGS(X)              \
  X(IDS_CONFIG_TITLE, CONFIG_TITLE)    \
  X(IDS_CONFIG_CLASS, CONFIG_CLASS_NAME)

#endif

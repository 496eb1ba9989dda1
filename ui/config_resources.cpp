// The stand-in's copy of the library's resources (the Windows plugin carries them from
// vlk114.rc): both expand the lists of config_resources.h. The game stand-in's loader finds the
// table by its exported name, as Windows finds resources in the module.
#include "platform/standin/stand_in_gui.h"
#include "ui/config_resources.h"

namespace {

using stand_in::MenuEntry;

#define STAND_IN_SHOWN RES_WS_VISIBLE
#define STAND_IN_HIDDEN 0
#define STAND_IN_CONTROL(id, class_name, text, style, shown, x, y, width, height) \
  {id, class_name, text, static_cast<u32>(RES_WS_CHILD | (style) | STAND_IN_##shown), x, y, width, height},
constexpr stand_in::DialogControl dialog_controls[] = {CONFIG_DIALOG_CONTROLS(STAND_IN_CONTROL)};

constexpr stand_in::DialogTemplate dialogs[] = {
    {IDD_CONFIG, static_cast<u32>(CONFIG_DIALOG_STYLE), CONFIG_DIALOG_FONT, CONFIG_DIALOG_POINTS, CONFIG_DIALOG_WIDTH,
     CONFIG_DIALOG_HEIGHT, dialog_controls, sizeof dialog_controls / sizeof dialog_controls[0]},
};

#define STAND_IN_STATE_PLAIN plat::MENU_ENABLED
#define STAND_IN_STATE_GRAYED plat::MENU_GRAYED
#define STAND_IN_STATE_CHECKED plat::MENU_CHECKED
#define STAND_IN_POPUP(text) {MenuEntry::popup, text, 0, 0},
#define STAND_IN_ITEM(text, id, state) {MenuEntry::item, text, id, STAND_IN_STATE_##state},
#define STAND_IN_SEPARATOR {MenuEntry::separator, nullptr, 0, 0},
#define STAND_IN_END_POPUP {MenuEntry::end_popup, nullptr, 0, 0},
constexpr stand_in::MenuTemplateEntry menu_entries[] = {
    CONFIG_MENU(STAND_IN_POPUP, STAND_IN_ITEM, STAND_IN_SEPARATOR, STAND_IN_END_POPUP)};

constexpr stand_in::MenuTemplate menus[] = {
    {IDR_CONFIG_MENU, menu_entries, sizeof menu_entries / sizeof menu_entries[0]},
};

#define STAND_IN_STRING(id, text) {id, text},
constexpr stand_in::StringResource strings[] = {CONFIG_STRINGS(STAND_IN_STRING)};

}  // namespace

extern "C" __attribute__((visibility("default"))) const stand_in::ModuleResources velkor_module_resources = {
    dialogs, sizeof dialogs / sizeof dialogs[0], menus, sizeof menus / sizeof menus[0],
    strings, sizeof strings / sizeof strings[0]};

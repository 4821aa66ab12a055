# Units of the windowed layers that need no widget: they form glintedit (Qt Core and Gui only),
# so that their tests run without a widget library. Every other .cpp of those folders is glintui's.
set(GLINT_EDIT_UNITS
  shell/Settings.cpp
  shell/Hotkeys.cpp
  shell/sinter.cpp
  shell/Childwin_rules.cpp
  shell/iconapputils.cpp
  shell/iconapputils_color.cpp
  shell/StatusBarLayout.cpp
  shell/aimagebutton_model.cpp
  shell/glyphlist.cpp
  shell/dmu_filter.cpp
  shell/dmu_save.cpp
  shell/icodlg_preview.cpp
  shell/commandstate.cpp
  canvas/icobox.cpp
  canvas/icobox_undo.cpp
  canvas/icobox_colors.cpp
  canvas/icobox_shapes.cpp
  canvas/icobox_paint.cpp
)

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
  shell/iconorder.cpp
  shell/aregfileext.cpp
  canvas/icobox.cpp
  canvas/icobox_undo.cpp
  canvas/icobox_colors.cpp
  canvas/icobox_shapes.cpp
  canvas/icobox_paint.cpp
  canvas/palview_layout.cpp
  libraries/aZipMemoFile.cpp
  libraries/iconcollection.cpp
  libraries/aextract.cpp
  canvas/icobox_view.cpp
  canvas/icobox_render.cpp
  canvas/actrl_frame.cpp
)

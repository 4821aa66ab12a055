# Units of the lower layers that show a window or fill a menu: they stay in their folder but are
# compiled into glintui, so that glintcore never needs Qt Widgets.
set(GLINT_UI_UNITS
  foundation/aerrList.cpp
  foundation/avcl.cpp
  foundation/amenureop.cpp
)

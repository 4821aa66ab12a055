#pragma once
// The library window's open and save roads that stand apart from one window: the new image list.
#include "widgets/windowutils.h"

#include <QString>

namespace glint {

class TFileDialogBase;
class TDocumentWindow;
class TCommonDialogs;
struct TGeneralSettings;

// Runs a shared dialog with a type list of its own; its list, entry and selection mode come back.
bool ExecuteWithFilter(TFileDialogBase& dialog, const QString& filter, bool multiSelect);

// Answers the "New Image List" dialog (tests).
extern TDialogRunner NewImageListRunner;
// "New Image List...": the dialog (its palette button opens the module's palette dialog), then a
// new icon library in image-list mode with a unique default caption; none when cancelled.
TDocumentWindow* NewImageListWindow(const TCommonDialogs* module, TGeneralSettings& settings);

} // namespace glint

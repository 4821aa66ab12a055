#pragma once
// The library window's open and save roads that stand apart from one window: the new image list.
#include "foundation/avcl.h"

namespace glint {

class TfmChildAbstract;

// Answers the "New Image List" dialog (tests).
extern TDialogRunner NewImageListRunner;
// "New Image List...": the dialog, then a new icon library in image-list mode with a unique
// default caption; none when cancelled.
TfmChildAbstract* NewImageListWindow();

} // namespace glint

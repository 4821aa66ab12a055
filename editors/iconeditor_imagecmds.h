#pragma once
// The editor's image commands: moving through the images, their order, new, delete, duplicate,
// convert and canvas size (layers in layer view), pictures and files brought in, and the current
// image or the portfolio picture written out.
#include "editors/iconeditor_part.h"

#include <vector>

class QString;

namespace glint {

class TIcon;
class TBitmap;
class TEditorImageList;
class TEditorLayers;
class TEditorPanes;
class TDocumentWindow;

// The order the icon window saves an icon in while "Sort sub-icons" is on (the Windows Vista
// order); empty when the icon keeps its own.
std::vector<int> SavedIconOrder(const TIcon& icon);

class TEditorImageCommands : private TEditorPartBase {
public:
    TEditorImageCommands(const TEditorPartBase& base, TDocumentWindow& window, TEditorImageList& list,
                         TEditorLayers& layers, TEditorPanes& panes)
        : TEditorPartBase(base), window_(window), list_(list), layers_(layers), panes_(panes)
    {
    }
    // Next and previous wrap around the list.
    void NextImage();
    void PrevImage();
    // Kinds 1 size, 2 depth, 3 reversed, 4 Windows XP, 5 Windows Vista (icon window only).
    void SortImages(int kind);
    void ReverseImages();
    // The images of files chosen in the open dialog added (as layers in layer view).
    void AddImageFromFile();
    // One picture as a floating selection: a file, the screen (empty name) or "**clp"/"**clpWMF".
    void ImportImage(const QString& fileName);
    // In layer view new, delete and duplicate work on layers; convert and resize do nothing there.
    void NewImage(int kind);
    void DeleteImage();
    void ConvertImageFormat();
    void DuplicateImage();
    void CanvasSize();
    // The current image alone, in the format of the save dialog's entry.
    void ExportImage();
    // The images side by side (the 32-bit ones when there are any) on a 24-bit bitmap.
    void ExportPortfolioImage(TBitmap& bitmap);
    // The images of a file added to the document (results 0, 1, 2).
    int ImportFile(const QString& caption, const QString& fileName, int index);

private:
    // Reorders the images (with their layer lists and frame times) to the old positions given.
    void ApplyImageOrder(const std::vector<int>& order);
    TDocumentWindow& window_;
    TEditorImageList& list_;
    TEditorLayers& layers_;
    TEditorPanes& panes_;
};

} // namespace glint

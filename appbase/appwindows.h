#pragma once
// The windows made once and kept for the run (the grid and line-width pickers, New Image, Export
// Single Image, the overwrite question, the progress window) have one owner. The program makes
// its owner at start-up and sets it here; the windows are made on first use by their own units
// and go with the owner. Where no owner was set (tests, tools) a kept one serves.
#include <QObject>
#include <QPointer>

#include <vector>

namespace glint {

class TfmExportSingle;
class TfmGridMenu;
class TfmLineWidthMenu;
class TfmNewImage;
class TfmOver;
class TfmProgress;

class TAppWindows {
public:
    TAppWindows() = default;
    TAppWindows(const TAppWindows&) = delete;
    TAppWindows& operator=(const TAppWindows&) = delete;
    // Deletes the windows still alive (one parented elsewhere may have gone with its parent) and
    // stops being the set owner.
    ~TAppWindows();

    // A window made for a slot below; the owner deletes it when it goes.
    template <class W> W* Keep(W* window)
    {
        std::erase_if(owned_, [](const QPointer<QObject>& gone) { return gone.isNull(); });
        owned_.emplace_back(window);
        return window;
    }

    QPointer<TfmGridMenu> GridMenu;
    QPointer<TfmLineWidthMenu> LineWidthMenu;
    QPointer<TfmNewImage> NewImage;
    QPointer<TfmExportSingle> ExportSingle;
    QPointer<TfmOver> Over;
    QPointer<TfmProgress> Progress;

private:
    std::vector<QPointer<QObject>> owned_;
};

// The owner set at start-up, or the kept one where none was set.
TAppWindows& AppWindows();
// Sets the owner (null goes back to the kept one).
void SetAppWindows(TAppWindows* owner);

} // namespace glint

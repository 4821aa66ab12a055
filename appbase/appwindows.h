#pragma once
// The windows made once and kept for the run (the grid and line-width pickers, New Image, Export
// Single Image, the overwrite question, the progress window, icon adjusting) have one owner: the
// main window's. It is handed to whoever opens them (documents through their environment, the
// main window's services through its host, dialogs in the call); the windows are made on first
// use by their own units and go with the owner.
#include <QObject>
#include <QPointer>

#include <vector>

namespace glint {

class TExportSingleImageDialog;
class TGridMenu;
class TLineWidthMenu;
class TNewImageDialog;
class TOverwriteFilesDialog;
class TScanProgressWindow;
class TIconAdjustingWindow;
struct TGeneralSettings;

class TAppWindows {
public:
    // settings: the program's, handed to the windows made here; it outlives the owner.
    explicit TAppWindows(TGeneralSettings& settings) : settings_(settings) {}
    TAppWindows(const TAppWindows&) = delete;
    TAppWindows& operator=(const TAppWindows&) = delete;
    // Deletes the windows still alive (one parented elsewhere may have gone with its parent).
    ~TAppWindows();

    // A window made for a slot below; the owner deletes it when it goes.
    template <class W> W* Keep(W* window)
    {
        std::erase_if(owned_, [](const QPointer<QObject>& gone) { return gone.isNull(); });
        owned_.emplace_back(window);
        return window;
    }

    QPointer<TGridMenu> GridMenu;
    QPointer<TLineWidthMenu> LineWidthMenu;
    QPointer<TNewImageDialog> NewImage;
    QPointer<TExportSingleImageDialog> ExportSingle;
    QPointer<TOverwriteFilesDialog> Over;
    QPointer<TScanProgressWindow> Progress;
    QPointer<TIconAdjustingWindow> IconAdjusting;

    TGeneralSettings& GeneralSettings() const { return settings_; }

private:
    TGeneralSettings& settings_;
    std::vector<QPointer<QObject>> owned_;
};

} // namespace glint

#pragma once
// The long-operation protocol of a library window: the busy state shown by the Stop button, long
// operations and scans begun and ended, the progress window's scan, the busy cursor of short
// commands and the Stop button itself.
#include <QMetaObject>

namespace glint {

class TAppWindows;
class TLibraryGrid;
class TLibraryWindow;
struct TLibraryKindInfo;

class TLibraryOperations {
public:
    TLibraryOperations(TLibraryWindow& window, TLibraryGrid& grid, const TLibraryKindInfo& info)
        : window_(window), grid_(grid), info_(info)
    {
    }

    // Busy exactly while the Stop button shows.
    bool Busy() const;
    // Raises the kind's busy message while a long operation of this window runs.
    void CheckNotBusy() const;
    void BeginLongOperation();
    void EndLongOperation();
    void BeginScan();
    void EndScan();
    // A scan: long operation, progress window shown, toolbars disabled; FinishScan ends it.
    void StartScan();
    // Ends the scan StartScan began: the progress window released, the long operation ended.
    void FinishScan();
    void btStopClick();
    // The busy cursor and a cleared stop flag around a short command.
    void BeginBusy();
    void EndBusy();

private:
    TLibraryWindow& window_;
    TLibraryGrid& grid_;
    const TLibraryKindInfo& info_;
    // Set while this window's scan holds the progress window; releases it if the window goes first.
    QMetaObject::Connection holdsProgress_;
    // The owner of the progress window held.
    TAppWindows* progressOwner_ = nullptr;
};

} // namespace glint

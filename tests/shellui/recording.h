/*
 * Stands in for the canvas, image list, library and document window that the main window works
 * with, without any real editing behind them. Questions are answered from public fields the test
 * sets beforehand, and most operations append a line to a string list the test owns. Giving
 * several objects the same list records the order of calls across them, with the label telling
 * them apart. The list is held by plain pointer: null turns logging off, and otherwise it must
 * outlive the objects that write to it.
 */
#pragma once
// Documents that record what the main window asks of them, for tests of the shell alone.
#include "platform/exception.h"
#include "appbase/documentwindow.h"

#include <QFileInfo>
#include <QStringList>

namespace glint::test {

// Holds colours and flags but no pixels. What SetColors stores is what the getters give back, so a
// test can set colours from either side; nothing here is logged.
class TTestCanvas : public TCanvasView {
public:
    TColor A = 0, B = 0;
    uint8_t AA = 255, AB = 255;
    bool Is32 = false;
    int Zoom = 4;
    TColor ColorA() const override { return A; }
    TColor ColorB() const override { return B; }
    uint8_t AlphaA() const override { return AA; }
    uint8_t AlphaB() const override { return AB; }
    void SetColors(TColor a, TColor b, uint8_t alphaA, uint8_t alphaB) override
    {
        A = a;
        B = b;
        AA = alphaA;
        AB = alphaB;
    }
    bool CurrentImageIs32Bit() const override { return Is32; }
    int ZoomFactor() const override { return Zoom; }
    QString GetSizeText() const override { return QStringLiteral("32x32"); }
};

// An editor's image list; the preview pane's redraws are logged under the label.
class TRecordingImages : public TEditorImages {
public:
    QString Label;
    QStringList* Log = nullptr;
    int ImageListCount() const override { return 1; }
    bool LayerView() const override { return false; }
    bool CanNext() const override { return false; }
    bool CanPrev() const override { return false; }
    // There is no image to hand out although ImageListCount says 1, so code under test meets a
    // list without a current image.
    TIconImage* CurrentImage() override { return nullptr; }
    void RefreshPreview() override { Say(QStringLiteral("refresh")); }
    bool EditsLibraryItem() override { return LibraryItem; }
    void SetItemName(const QString& name) override { ItemName = name; }
    // A picture strip: logged with its path as "<label>:import <path>", the answer as set.
    bool ImportImageList(const QString& fileName) override
    {
        // Logged before the outcome is decided, so a refused or failing import leaves its line
        // too.
        if (Log)
            *Log << Label + QStringLiteral(":import ") + fileName;
        // Raising wins over ImportOk, which then has no effect.
        if (ImportRaises)
            throw Exception(QStringLiteral("strip refused"));
        return ImportOk;
    }

    bool LibraryItem = false;
    QString ItemName;
    bool ImportOk = true;
    bool ImportRaises = false;

private:
    // Joined with a space, unlike the import line: label "a" gives "a refresh" but "a:import
    // <path>".
    void Say(const QString& what)
    {
        if (Log)
            *Log << Label + QLatin1Char(' ') + what;
    }
};

// A library's grid and items: counts as set, the operations the main window asks for logged as
// "<label>:<operation>".
class TRecordingLibrary : public TLibraryView {
public:
    QString Label;
    QStringList* Log = nullptr;
    // These fields are independent and nothing keeps them in step: a test that sets Selected to 2
    // must also set Items, Current and Item if the code under test looks at them.
    int Selected = 0;
    bool Current = false;
    int Items = 0;
    TIcon* Item = nullptr;
    QStringList AddErrors;
    int SelectedCount() const override { return Selected; }
    bool HasCurrentItem() const override { return Current; }
    void FindNext(const QString&, int, bool, bool) override {}
    int ItemCount() const override { return Items; }
    TIcon* CurrentItem() override { return Item; }
    // Only the file name is logged, so the expected line does not depend on the folder:
    // "/tmp/x/strip.png" gives "imagelist strip.png".
    void OpenImageList(const QString& path) override { Say(QStringLiteral("imagelist ") + QFileInfo(path).fileName()); }
    void AddFiles(const QStringList& paths, QStringList& errors) override
    {
        // Only the number of paths is logged, so three files give "dropped 3". The prepared errors
        // are then added after those already in the caller's list.
        Say(QStringLiteral("dropped %1").arg(paths.size()));
        errors << AddErrors;
    }
    void FinishScan() override { Say(QStringLiteral("finishscan")); }

protected:
    void Say(const QString& what)
    {
        if (Log)
            *Log << Label + QLatin1Char(':') + what;
    }
};

class TRecordingDocument : public TDocumentWindow {
public:
    TRecordingDocument(TDocumentKind kind, QString label, QStringList* log)
        : kind_(kind), label_(std::move(label)), log_(log)
    {
        // label has been moved from by now, so the member is used.
        setObjectName(label_);
        SetCaption(label_);
    }

    bool AllowClose = true;
    TTestCanvas Canvas;

    TDocumentKind Kind() const override { return kind_; }
    // Kinds that are not editors have no canvas, and callers get null for them.
    TCanvasView* CanvasView() override { return IsEditorKind(kind_) ? &Canvas : nullptr; }
    bool CloseQuery() override
    {
        // The question is logged whatever the answer, so a refused close shows in the log as well.
        Log(QStringLiteral("close"));
        return AllowClose;
    }
    void DefaultName(QString& name) override
    {
        static const char* const names[] = {"New Icon", "New Cursor", "New Animation", "New Icon Library",
                                            "New Cursor Library"};
        // The kind's number is the index, so the names must stay in the order of TDocumentKind,
        // and a kind past the fifth would read beyond the array.
        name = QLatin1String(names[int(kind_)]);
    }
    // The comma logs first and then yields true, so saving always succeeds.
    bool Save() override { return Log(QStringLiteral("Save")), true; }
    void SaveAs() override { Log(QStringLiteral("SaveAs")); }
    void Erase() override { Log(QStringLiteral("Erase")); }
    void Copy() override { Log(QStringLiteral("Copy")); }
    void ApplyDisplaySettings() override { Log(QStringLiteral("ApplyDisplaySettings")); }
    void SetLocalToolbarVisible(bool) override {}
    void Paste() override { Log(QStringLiteral("Paste")); }
    bool CanCopy() override { return true; }
    bool CanPaste() override { return true; }
    bool CanErase() override { return true; }
    void SelectAll() override { Log(QStringLiteral("SelectAll")); }
    bool CanSelectAll() override { return true; }
    // Counted instead of logged, so refreshes of the controls do not get between the logged
    // operations.
    void UpdateControls() override { ++Updates; }
    void Properties() override {}

    int Updates = 0;

private:
    void Log(const QString& what)
    {
        if (log_)
            *log_ << label_ + QLatin1Char(':') + what;
    }

    TDocumentKind kind_;
    QString label_;
    QStringList* log_;
};

} // namespace glint::test

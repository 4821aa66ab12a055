// Any bytes opened as a file by the icon, cursor or animation editor (the first byte picks the
// editor), the document saved to memory in the editor's own format and read back: the image
// count survives the round trip. Opened again as the main window opens it, from the bytes of its
// one read of the file, the document is the same.
#include "editors/model/iconeditor_import.h"
#include "foundation/filemappingstream.h"
#include "iconformats/icon.h"
#include "iconformats/filekinds.h"
#include "iconformats/aniproject.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/iconproject.h"
#include "platform/exception.h"
#include "platform/streams.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace glint;

namespace {

int Reread(TIconProject& project, TDocumentKind type)
{
    TMemoryStream saved;
    if (type == TDocumentKind::Animation) {
        TAnimatedCursor cursor;
        static_cast<TAniProject&>(project).AssignTo(cursor);
        cursor.SaveToStream(saved);
        TAnimatedCursor back;
        TSpanStream in(saved.Bytes());
        back.LoadFromStream(in);
        return back.GetFrameCount();
    }
    TIcon back;
    if (type == TDocumentKind::Cursor) {
        project.Icon().SaveCursorToStream(saved);
        TSpanStream again(saved.Bytes());
        back.LoadCursorFromStream(again);
    } else {
        project.Icon().SaveToStream(saved);
        TSpanStream again(saved.Bytes());
        back.LoadFromStream(again);
    }
    return back.Images().Count();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    const TDocumentKind type = TDocumentKind(data[0] % 3);
    static const char* const names[] = {"f.ico", "f.cur", "f.ani"};
    const QString path = dir.filePath(QString::fromLatin1(names[data[0] % 3]));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    TImportQuestions questions;
    questions.AskSize = [](const QString&, int& w, int& h, bool&, int&) {
        w = h = 16;
        return true;
    };
    questions.AskRepair = [] { return true; };
    auto open = [&](std::unique_ptr<TIconProject>& project) {
        if (type == TDocumentKind::Animation)
            project = std::make_unique<TAniProject>();
        else
            project = std::make_unique<TIconProject>();
        try {
            OpenEditorFile(*project, type, path, 0, 0, questions);
            return true;
        } catch (const Exception&) {
            return false;
        }
    };
    std::unique_ptr<TIconProject> project, held;
    const bool opened = open(project);
    bool heldOpened;
    {
        const TFileMappingStream::TReadOnce once(path, LargestEditorFile);
        heldOpened = open(held);
    }
    if (opened != heldOpened)
        abort();
    if (!opened)
        return 0;
    const TIconImageList& a = project->Icon().Images();
    const TIconImageList& b = held->Icon().Images();
    if (a.Count() != b.Count())
        abort();
    for (int i = 0; i < a.Count(); ++i)
        if (a.Get(i)->Data() != b.Get(i)->Data())
            abort();
    const int count = project->Icon().Images().Count();
    if (project->StackCount() != count)
        abort();
    if (type == TDocumentKind::Animation && static_cast<TAniProject&>(*project).Rates.Count() != count)
        abort();
    if (count == 0)
        return 0;
    int back = 0;
    try {
        back = Reread(*project, type);
    } catch (const Exception&) {
        return 0; // an image the writer refuses
    }
    // Project streams keep their images' data unchecked; an image the checked reader then
    // refuses is written and dropped on the way back. Every other input keeps its count.
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    if (kind == fkProject ? back > count : back != count)
        abort();
    return 0;
}

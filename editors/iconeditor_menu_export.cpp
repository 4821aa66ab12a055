// The File menu's exports of the editors: the current image as a file and the portfolio
// picture (its text the shell's, the libraries carrying it too), on the icon, cursor and
// animation editors alike.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_imagecmds.h"

#include "appbase/command.h"
#include "appbase/mainshared.h"
#include "appbase/commondialogs.h"
#include "dialogs/portfolio.h"

namespace glint {

void RegisterEditorExportCommands(TCommandRegistry& commands)
{
    const auto editors = {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation};
    auto editor = [](const TActiveDocument& active) { return active.Editor(); };
    commands.Add({"mnExportImage", u"&Current Image..."}, {editor, {}, editor}, editors,
                 TCommandRegistry::On<TIconEditorWindow>([](TIconEditorWindow& e) { e.ImageCommands().ExportImage(); }));
    commands.Add(QStringLiteral("mnExportPortfolioImage"), editors,
                 TCommandRegistry::On<TIconEditorWindow>([](TIconEditorWindow& e) {
                     ExportPortfolioPicture(e.DataModule(), [&e](TBitmap& picture) { e.ImageCommands().ExportPortfolioImage(picture); });
                 }));
}

} // namespace glint

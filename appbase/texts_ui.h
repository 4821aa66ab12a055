#pragma once
// The widget half of the language engine: translating a window's controls by object name, the
// per-window hook, switching the language, and the warning message box.
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace glint {

// Applies the window's section ("[" + object name + "]") of the language file's lines.
void TranslateFormLines(const QStringList& lines, QWidget* form);
void TranslateForm(const QString& fileName, QWidget* form);
// Every window calls this while it is made; nothing happens while no language is selected.
void ApplyLanguageToForm(QWidget* form);
// An empty name means "english", the built-in texts. A language without its file changes nothing.
void SetLanguage(const QString& name);

} // namespace glint

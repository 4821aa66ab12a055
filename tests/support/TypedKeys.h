#pragma once
// Keys to a shown dialog as the system delivers them: to its window, each once the one before
// is handled.
#include <QDialog>
#include <QString>
#include <QTest>
#include <QWindow>

namespace glint::test {

inline void TypeKeys(QDialog& dialog, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(dialog.windowHandle(), c.toLatin1());
}

// Return; true when it closed the dialog (with a generous ceiling), else the dialog is cancelled.
inline bool ReturnCloses(QDialog& dialog)
{
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    const bool closed = QTest::qWaitFor([&] { return !dialog.isVisible(); }, 60000);
    if (!closed)
        dialog.reject();
    return closed;
}

} // namespace glint::test

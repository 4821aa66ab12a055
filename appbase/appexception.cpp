/*
 * Turns a caught exception into a message and shows it through replaceable hooks. The notify
 * override and Guard call HandleCurrentException from their catch blocks; it extracts the text,
 * clears the cursor, runs the prelude and then calls the installed handler or the standard box.
 * Hooks and the re-entry flag are file-level globals shared by all callers.
 */
#include "appbase/appexception.h"

#include "appbase/model/texts.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <exception>

namespace glint {

namespace {

TExceptionHandler gHandler;
std::function<void()> gPrelude;
TMessageHandler gMessageHandler;
bool gInHandler = false;

void ShowStandard(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

void SetExceptionHandler(TExceptionHandler handler)
{
    gHandler = std::move(handler);
}

void SetExceptionPrelude(std::function<void()> prelude)
{
    gPrelude = std::move(prelude);
}

void SetMessageHandler(TMessageHandler handler)
{
    gMessageHandler = std::move(handler);
}

void ShowMessage(const QString& text)
{
    if (gMessageHandler) {
        gMessageHandler(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void HandleCurrentException()
{
    QString message;
    try {
        // Rethrows the exception in flight to learn its type; outside a catch block this would end
        // the program through std::terminate.
        throw;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = MsgText(msgError);
    }
    // A failure while the handler itself runs must not recurse into another message box.
    if (gInHandler)
        return;
    gInHandler = true;
    // Whatever the prelude or handler throws is swallowed, so the flag is reset and nothing
    // reaches the event loop.
    try {
        QGuiApplication::restoreOverrideCursor();
        // Override cursors stack, so a single restore could leave a wait cursor over the message.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        if (gPrelude)
            gPrelude();
        if (gHandler)
            gHandler(message);
        else
            ShowStandard(message);
    } catch (...) {
    }
    gInHandler = false;
}

TGlintApplication::TGlintApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGlintApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

} // namespace glint

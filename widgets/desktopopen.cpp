#include "widgets/desktopopen.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace glint {

TDesktopFileOpener::TDesktopFileOpener(QObject* owner, TDialogRunner runner)
    : QObject(owner), runner_(std::move(runner))
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

TDesktopFileOpener::~TDesktopFileOpener()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // An opener still running (one that waits for the browser it started) is let go, neither
    // killed nor waited for.
    for (QProcess* opener : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        opener->setParent(nullptr);
}

void TDesktopFileOpener::open(const QUrl& url)
{
    const QString path = url.toLocalFile();
    // Its output goes nowhere, so a browser it started never writes into a pipe that closes
    // with us.
    auto* opener = new QProcess(this);
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, this, [this, opener, path](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            Refused(path);
    });
    QObject::connect(opener, &QProcess::errorOccurred, this, [this, opener, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        Refused(path);
    });
    opener->start(QStringLiteral("xdg-open"), {path});
}

void TDesktopFileOpener::Refused(const QString& path)
{
    // A web page (the help) needs a browser: say what is missing.
    const bool page = path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
                      path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
    const QString text = page ? QStringLiteral("%1 cannot be shown: this system has no web browser to open it.")
                              : QStringLiteral("%1 cannot be shown: this system has no program that opens it.");
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), text.arg(path), QMessageBox::Ok,
                    QApplication::activeWindow());
    ExecDialog(box, runner_);
}

} // namespace glint

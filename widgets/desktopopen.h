#pragma once
// Local files opened the way the desktop opens them, with a message when no program on the
// system takes the file.
#include "widgets/windowutils.h"

#include <QObject>

class QUrl;

namespace glint {

// Stands in for the desktop's own handling of file addresses (QDesktopServices): that starts
// the system's opener detached and counts it as done, so a file nothing can show (the help
// without a web browser) gave no word at all. Here the opener runs as our child and its answer
// is awaited without blocking; a refusal, or no opener, is told in a message run by runner.
class TDesktopFileOpener : public QObject {
    Q_OBJECT
public:
    TDesktopFileOpener(QObject* owner, TDialogRunner runner);
    ~TDesktopFileOpener() override;

public Q_SLOTS:
    void open(const QUrl& url);

private:
    void Refused(const QString& path);
    TDialogRunner runner_;
};

} // namespace glint

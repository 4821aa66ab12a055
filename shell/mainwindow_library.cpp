// The Library menu's grid look and the find dialog the locate commands open; the menu's commands
// are the library windows' registered entries.
#include "shell/mainwindow.h"

#include "appbase/appexception.h"

#include "ui_fmMain.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace glint {

namespace {

TLibraryView* ActiveLibraryView(const TMainWindow& main)
{
    TDocumentWindow* lib = main.ActiveLibrary();
    return lib && !lib->IsDying() ? lib->LibraryView() : nullptr;
}

} // namespace

void TMainWindow::ShowFindDialog(int tag)
{
    if (!fd_) {
        // No parent: it stays usable while the main window is disabled. The main window is its
        // owner all the same (KeepWindowsWithOwner), so a window manager keeps it above; modal,
        // so that a click on the main window leaves the keyboard with it.
        fd_ = std::make_unique<QDialog>();
        fd_->setObjectName(QStringLiteral("fd"));
        fd_->setWindowTitle(QStringLiteral("Find"));
        fd_->setWindowModality(Qt::ApplicationModal);
        auto* row = new QHBoxLayout(fd_.get());
        auto* label = new QLabel(QStringLiteral("Fi&nd what:"), fd_.get());
        auto* text = new QLineEdit(fd_.get());
        text->setObjectName(QStringLiteral("FindText"));
        label->setBuddy(text);
        auto* next = new QPushButton(QStringLiteral("&Find Next"), fd_.get());
        next->setObjectName(QStringLiteral("FindNext"));
        next->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), fd_.get());
        // Options down; there is no direction to choose.
        auto* options = new QVBoxLayout;
        auto* wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), fd_.get());
        wholeWord->setObjectName(QStringLiteral("WholeWord"));
        auto* matchCase = new QCheckBox(QStringLiteral("Match &case"), fd_.get());
        matchCase->setObjectName(QStringLiteral("MatchCase"));
        options->addWidget(wholeWord);
        options->addWidget(matchCase);
        row->addWidget(label);
        row->addWidget(text, 1);
        row->addLayout(options);
        row->addWidget(next);
        row->addWidget(cancel);
        connect(next, &QPushButton::clicked, this, Guard([this] { fdFind(); }));
        connect(cancel, &QPushButton::clicked, fd_.get(), &QDialog::reject);
        connect(fd_.get(), &QDialog::finished, this, Guard([this] { fdClose(); }));
    }
    fd_->setProperty("Tag", tag);
    setEnabled(false);
    fd_->show();
    fd_->raise();
}

void TMainWindow::fdFind()
{
    if (!fd_)
        return;
    TLibraryView* l = ActiveLibraryView(*this);
    if (!l) {
        fd_->close();
        fdClose();
        return;
    }
    const auto* text = fd_->findChild<QLineEdit*>(QStringLiteral("FindText"));
    auto checked = [this](const char* name) {
        const auto* box = fd_->findChild<QCheckBox*>(QString::fromLatin1(name));
        return box && box->isChecked();
    };
    l->FindNext(text ? text->text() : QString(), fd_->property("Tag").toInt(), checked("MatchCase"),
                checked("WholeWord"));
}

void TMainWindow::fdClose()
{
    // Whether or not a library is still there.
    setEnabled(true);
}

} // namespace glint

// The "Scan Internet Address for Icons" dialog: what it shows for an address and a list, its
// enabling rules, the refusal of an empty address, and the address it hands back.
#include "libraries/librarywindow_webask.h"

#include "appbase/appexception.h"
#include "support/GuiApp.h"

#include "ui_fmAskUrl.h"

#include <QTest>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Calls AskScanUrl with a runner that edits the form as a user would, and keeps what comes back.
// The address and the gif and favicon choices go in as the form's first state and are overwritten
// with the result, while fromList and start only come out. A leading "**" in an address stands for
// the ticked links box: it is taken off for display and put back in the result. Ask accepts the
// form directly; the last test clicks the real OK button instead.
struct Answer {
    QString address;
    bool gif = false, favicon = true, fromList = false;
    // No test expects -7, so a start that AskScanUrl failed to set shows up in the comparisons.
    int start = -7;
    bool ok = false;
};

// Opens the dialog on address and list; edit changes the form, then OK is chosen.
Answer Ask(const QString& address, const QStringList& list, const std::function<void(TScanAddressDialog&)>& edit,
           bool gif = false, bool favicon = true)
{
    Answer a;
    a.address = address;
    a.gif = gif;
    a.favicon = favicon;
    a.ok = AskScanUrl(a.address, a.gif, a.favicon, list, a.fromList, a.start, [&](QDialog& d) {
        auto& form = static_cast<TScanAddressDialog&>(d);
        edit(form);
        // Accepted is returned without clicking btOk, so the refusal of an empty address is not
        // exercised through Ask.
        return int(QDialog::Accepted);
    });
    return a;
}

class AskUrlDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before any widget is created.
        test::EnsureGuiApp();
        SetExceptionHandler([this](const QString& m) { errors << m; });
    }
    // The handler captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { SetExceptionHandler({}); }
    QStringList errors;
};

TEST_F(AskUrlDialog, ShowsTheAddressWithoutMarkersAndLinksTicked)
{
    QString shown;
    bool links = false, gif = false, fav = false;
    // gif and favicon are passed as the opposite of their defaults, so the checks below prove that
    // they reach the form and return.
    const Answer a = Ask("**http://a.com/", {}, [&](TScanAddressDialog& f) {
        shown = f.ui->edOpen->text();
        links = f.ui->cbLinks->isChecked();
        gif = f.ui->cbgif->isChecked();
        fav = f.ui->cbfavicon->isChecked();
    }, true, false);
    EXPECT_EQ(shown, "http://a.com/");
    EXPECT_TRUE(links);
    EXPECT_TRUE(gif);
    EXPECT_FALSE(fav);
    // Nothing was edited, so the marker removed for display has to come back.
    EXPECT_EQ(a.address, "**http://a.com/");
    EXPECT_TRUE(a.gif);
    EXPECT_FALSE(a.favicon);
    EXPECT_FALSE(a.fromList);
    EXPECT_EQ(a.start, -1);

    Ask("http://a.com/", {}, [&](TScanAddressDialog& f) { links = f.ui->cbLinks->isChecked(); });
    EXPECT_FALSE(links);
}

TEST_F(AskUrlDialog, TypedAddressesGetTheirScheme)
{
    const struct {
        const char* typed;
        bool links;
        const char* address;
    } rows[] = {
        {"127.0.0.1:8080/x.ico", false, "http://127.0.0.1:8080/x.ico"},
        {"  www.a.com  ", false, "http://www.a.com"},
        {"a.com", true, "**http://a.com"},
        {"https://h/", false, "https://h/"},
        {"HTTPS://h/", true, "**HTTPS://h/"},
        {"ftp://h/f.zip", false, "ftp://h/f.zip"},
        {"http://h/x.ico", false, "http://h/x.ico"},
    };
    for (const auto& row : rows) {
        const Answer a = Ask(QString(), {}, [&](TScanAddressDialog& f) {
            f.ui->edOpen->setText(row.typed);
            f.ui->cbLinks->setChecked(row.links);
        });
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.address, row.address) << row.typed;
    }
}

TEST_F(AskUrlDialog, ListStartAndEnablingRules)
{
    // Without a list the list choice stays off.
    bool scanEnabled = true;
    Ask("http://a/", {}, [&](TScanAddressDialog& f) {
        scanEnabled = f.ui->cbScan->isEnabled();
        // With no list even the "Auto" entry is missing.
        EXPECT_EQ(f.ui->cbScanList->count(), 0);
    });
    EXPECT_FALSE(scanEnabled);

    QStringList items;
    bool sourceOn = false, listOn = false, editOn = false;
    const Answer a = Ask("http://a/", {"a.com/x", "b.org/"}, [&](TScanAddressDialog& f) {
        for (int i = 0; i < f.ui->cbScanList->count(); ++i)
            items << f.ui->cbScanList->itemText(i);
        EXPECT_TRUE(f.ui->cbScan->isEnabled());
        EXPECT_FALSE(f.ui->cbScanList->isEnabled());
        EXPECT_TRUE(f.ui->edOpen->isEnabled());
        // Choosing an entry ticks the box, which swaps the enabled groups.
        f.ui->cbScanList->setCurrentIndex(2);
        f.cbScanListClick();
        // The states are copied out here, while the form is still open.
        sourceOn = f.ui->gbSource->isEnabled();
        editOn = f.ui->edOpen->isEnabled() && f.ui->cbLinks->isEnabled();
        listOn = f.ui->cbScanList->isEnabled();
    });
    EXPECT_EQ(items, QStringList({"Auto", "a.com/x", "b.org/"}));
    EXPECT_FALSE(sourceOn);
    EXPECT_FALSE(editOn);
    EXPECT_TRUE(listOn);
    EXPECT_TRUE(a.fromList);
    // "Auto" takes index 0 of the box, so start is the index less one: index 2 gives 1, the second
    // address, and "Auto" gives -1.
    EXPECT_EQ(a.start, 1);

    const Answer autoStart = Ask("http://a/", {"a.com/x"}, [](TScanAddressDialog& f) {
        f.ui->cbScanList->setCurrentIndex(0);
        f.cbScanListClick();
    });
    EXPECT_TRUE(autoStart.fromList);
    EXPECT_EQ(autoStart.start, -1);
}

TEST_F(AskUrlDialog, EmptyAddressIsRefusedUnlessTheListStarts)
{
    bool stayed = false;
    Answer a;
    // Called directly and not through Ask, because here the clicks must decide the result.
    a.ok = AskScanUrl(a.address, a.gif, a.favicon, {"a.com/"}, a.fromList, a.start, [&](QDialog& d) {
        auto& f = static_cast<TScanAddressDialog&>(d);
        // The form has to be shown, otherwise isVisible could not tell a refused OK from an
        // accepted one.
        f.show();
        f.ui->edOpen->setText("   ");
        QTest::mouseClick(f.ui->btOk, Qt::LeftButton);
        stayed = f.isVisible();
        // The address is still blank; choosing the list is the only change, and it makes the same
        // click succeed.
        f.ui->cbScan->setChecked(true);
        QTest::mouseClick(f.ui->btOk, Qt::LeftButton);
        return f.result();
    });
    EXPECT_TRUE(stayed);
    // One entry only: the second click raised no error.
    EXPECT_EQ(errors, QStringList({"Internet address is required"}));
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.fromList);
    EXPECT_TRUE(a.address.isEmpty());
    EXPECT_EQ(a.start, -1);
}

} // namespace
} // namespace glint

/*
 * Checks what the error list dialog shows and which keys close it. ShowErrorList hands the dialog
 * to a callback, where the tests inspect it or send it keys and then return a dialog result; the
 * last test builds the form directly. The callbacks note what they saw in locals of the test,
 * which are checked after the call, so a callback that was not run fails the test as well.
 */
#include "widgets/errorlist_dialog.h"
#include "support/GuiApp.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(ErrorList, ShowsLinesInOrderOnTheForm)
{
    test::EnsureGuiApp();
    // The plain "&" must come back as it went in, not doubled or dropped as a shortcut mark.
    const QStringList lines{QStringLiteral("first.ico: bad header"), QStringLiteral("second & third"),
                            QStringLiteral("last")};
    bool ran = false;
    ShowErrorList(lines, [&](QDialog& dialog) {
        ran = true;
        auto* form = qobject_cast<TErrorListDialog*>(&dialog);
        // The lambda returns int, and gtest's ASSERT macros need a void function; hence EXPECT
        // followed by a return by hand.
        EXPECT_NE(form, nullptr);
        if (!form)
            return 0;
        EXPECT_EQ(form->objectName(), QStringLiteral("fmErrList"));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Errors"));
        EXPECT_EQ(form->size(), QSize(444, 218));
        EXPECT_EQ(form->Lines(), lines);
        auto* me = form->findChild<QPlainTextEdit*>(QStringLiteral("me"));
        auto* btOk = form->findChild<QPushButton*>(QStringLiteral("btOk"));
        EXPECT_TRUE(me && me->isReadOnly());
        EXPECT_TRUE(btOk && btOk->isDefault() && btOk->text() == QStringLiteral("Close"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ran);
}

struct CloseKeyCase {
    const char* name;
    Qt::Key key;
    // True sends the key to the text field, false to the Close button. The text field matters
    // because an editor may take Return or Escape for itself.
    bool focusOnText;
};

class ErrorListCloses : public ::testing::TestWithParam<CloseKeyCase> {};

TEST_P(ErrorListCloses, WithOkResult)
{
    test::EnsureGuiApp();
    const CloseKeyCase c = GetParam();
    // Both locals start at values that fail the checks below, so they pass only if the callback
    // ran and set them.
    int result = -1;
    bool visibleAfter = true;
    ShowErrorList({QStringLiteral("one"), QStringLiteral("two")}, [&](QDialog& dialog) {
        auto& form = static_cast<TErrorListDialog&>(dialog);
        // -1 is neither Accepted (1) nor Rejected (0), so an Accepted read later was set by the
        // key, Escape included.
        form.setResult(-1);
        form.show();
        QWidget* target = c.focusOnText
                              ? static_cast<QWidget*>(form.findChild<QPlainTextEdit*>(QStringLiteral("me")))
                              : form.findChild<QPushButton*>(QStringLiteral("btOk"));
        EXPECT_NE(target, nullptr);
        if (!target)
            return 0;
        target->setFocus();
        QTest::keyClick(target, c.key);
        // Read while the dialog is still at hand in the callback; after ShowErrorList returns it
        // may no longer exist.
        result = form.result();
        visibleAfter = form.isVisible();
        return result;
    });
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_FALSE(visibleAfter);
}

INSTANTIATE_TEST_SUITE_P(Keys, ErrorListCloses,
                         ::testing::Values(CloseKeyCase{"EscOnButton", Qt::Key_Escape, false},
                                           CloseKeyCase{"EnterOnButton", Qt::Key_Return, false},
                                           CloseKeyCase{"EscInText", Qt::Key_Escape, true},
                                           CloseKeyCase{"EnterInText", Qt::Key_Return, true},
                                           CloseKeyCase{"KeypadEnterInText", Qt::Key_Enter, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorList, OtherKeysKeepItOpen)
{
    test::EnsureGuiApp();
    TErrorListDialog form;
    form.SetLines({QStringLiteral("x")});
    form.show();
    auto* me = form.findChild<QPlainTextEdit*>(QStringLiteral("me"));
    ASSERT_NE(me, nullptr);
    me->setFocus();
    QTest::keyClick(me, Qt::Key_Down);
    // Moving the cursor and selecting text are what a reader needs in order to copy a message, so
    // the form must leave these keys to the text field.
    QTest::keyClick(me, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(form.isVisible());
    form.close();
}

} // namespace
} // namespace glint

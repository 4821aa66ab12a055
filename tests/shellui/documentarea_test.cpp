// The main window's document area: the tabs and the stack the documents lie in.
#include "appbase/documentstack.h"
#include "appbase/documenttabs.h"
#include "support/GuiApp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The tabs measure, place and paint their tabs as a tab bar does, in a strip too narrow for them
// (scroll buttons and cut tabs at both ends), whichever tab is current, after a rename and after
// a tab goes.
TEST(DocumentTabs, LayOutAndPaintAsATabBar)
{
    test::EnsureGuiApp();
    QWidget window;
    QTabBar plain(&window);
    TDocumentTabs ours(&window);
    for (QTabBar* bar : {&plain, static_cast<QTabBar*>(&ours)}) {
        bar->setDocumentMode(true);
        bar->setExpanding(false);
        bar->setFocusPolicy(Qt::NoFocus);
        for (int i = 0; i < 60; ++i)
            bar->addTab(QStringLiteral("doc%1%2.dll").arg(i).arg(QString(i % 7, QLatin1Char('x'))));
    }
    plain.setGeometry(0, 0, 420, plain.sizeHint().height());
    ours.setGeometry(0, 40, 420, plain.sizeHint().height());
    window.resize(440, 100);
    window.show();
    const auto same = [&](const QString& step) {
        ASSERT_EQ(plain.count(), ours.count()) << step.toStdString();
        for (int i = 0; i < plain.count(); ++i)
            EXPECT_EQ(plain.tabRect(i), ours.tabRect(i)) << step.toStdString() << ", tab " << i;
        EXPECT_EQ(plain.sizeHint(), ours.sizeHint()) << step.toStdString();
        EXPECT_EQ(plain.minimumSizeHint(), ours.minimumSizeHint()) << step.toStdString();
        EXPECT_TRUE(plain.grab().toImage() == ours.grab().toImage()) << step.toStdString();
    };
    for (int current : {0, 31, 59, 5}) {
        plain.setCurrentIndex(current);
        ours.setCurrentIndex(current);
        same(QStringLiteral("current %1").arg(current));
    }
    for (QTabBar* bar : {&plain, static_cast<QTabBar*>(&ours)}) {
        bar->setTabText(5, QStringLiteral("a document of a much longer name.dll"));
        bar->setTabText(6, QStringLiteral("doc5.dll"));
    }
    same(QStringLiteral("renamed"));
    for (QTabBar* bar : {&plain, static_cast<QTabBar*>(&ours)})
        bar->removeTab(3);
    same(QStringLiteral("one gone"));
    for (QTabBar* bar : {&plain, static_cast<QTabBar*>(&ours)}) {
        bar->setCurrentIndex(bar->count() - 1);
        bar->setFont(QFont(bar->font().family(), bar->font().pointSize() + 3));
    }
    same(QStringLiteral("larger font"));
}

// A document lies over the whole area, alone; the area's sizes are the shown document's; focus
// on the document left goes to the one shown, to the control last focused there, else its first.
TEST(DocumentStack, ShowsOneDocumentOverTheAreaAndHandsTheFocusOn)
{
    test::EnsureGuiApp();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* stack = new TDocumentStack;
    column->addWidget(stack);
    auto* a = new QWidget;
    new QLineEdit(a);
    auto* aSecond = new QLineEdit(a);
    aSecond->move(0, 30);
    a->setMinimumSize(300, 200);
    auto* b = new QWidget;
    new QPushButton(QStringLiteral("no focus"), b);
    b->findChild<QPushButton*>()->setFocusPolicy(Qt::NoFocus);
    auto* bFirst = new QLineEdit(b);
    bFirst->move(0, 30);
    b->setMinimumSize(120, 80);
    stack->Add(a);
    stack->Add(b);
    EXPECT_EQ(stack->Current(), nullptr);
    EXPECT_TRUE(a->isHidden() && b->isHidden());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    stack->SetCurrent(a);
    EXPECT_EQ(stack->Current(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->geometry(), stack->rect());
    EXPECT_EQ(stack->minimumSizeHint(), QSize(300, 200));
    window.resize(700, 500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(a->geometry(), stack->rect());
    EXPECT_GE(stack->width(), 600);

    aSecond->setFocus();
    stack->SetCurrent(b);
    EXPECT_TRUE(a->isHidden());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->geometry(), stack->rect());
    EXPECT_EQ(stack->minimumSizeHint(), QSize(120, 80));
    EXPECT_EQ(QApplication::focusWidget(), bFirst);
    stack->SetCurrent(a);
    EXPECT_EQ(QApplication::focusWidget(), aSecond);

    stack->Remove(a);
    EXPECT_EQ(stack->Current(), nullptr);
    EXPECT_TRUE(a->isHidden());
    stack->SetCurrent(b);
    EXPECT_EQ(stack->Current(), b);
    delete b;
    EXPECT_EQ(stack->Current(), nullptr);
}

} // namespace
} // namespace glint

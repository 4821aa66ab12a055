#pragma once
// Cases that use the program's clipboard: a GUI application, an empty clipboard at the start,
// and no transaction left open by a failed case.
#include "foundation/clipboard.h"
#include "support/GuiApp.h"
#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace glint::test {

class ClipboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        while (RusClipboard().OpenCount() > 0) RusClipboard().Close();
    }
};

} // namespace glint::test

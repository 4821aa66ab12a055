#pragma once
// Dialog tests whose settings go to a private settings file for each test.
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace glint::test {

class PrivateSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApp();
        home = std::make_unique<TempHome>();
        ResetConfigFileName();
    }
    void TearDown() override
    {
        home.reset();
        ResetConfigFileName();
    }
    static QByteArray ConfigBytes()
    {
        QFile f(GetConfigFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<TempHome> home;
};

} // namespace glint::test

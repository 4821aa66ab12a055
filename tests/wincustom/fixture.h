/*
 * Test data flows one way here: drawn PNGs become ICO files, the ICO files become a resource-only
 * DLL, and SetUp places its bytes in a fake System32 beside a copy of the stored key file. Open
 * then builds a model over that key file and the recording services. Read and Write go to the same
 * file through a registry object of their own, so a test checks what was stored and not what the
 * model remembers. The services' log keeps system calls in the order they were made. OracleImages
 * and Images give the same kind of set, one from icotool and one from a loaded icon, so the two
 * compare directly.
 */
#pragma once
// Shared by the Windows icon tool's tests: a recording services object, icons made by icotool,
// a shell32.dll linked by mingw from them, and a fixture over a hand-written key store and a fake
// Windows folder.
#include "wincustom/model/customizeicons_model.h"

#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

namespace glint::test {

inline const QString kShellIcons = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons");
inline const QString kMetrics = QStringLiteral("Control Panel\\Desktop\\WindowMetrics");

class RecordingServices : public TWinServices {
public:
    // The getters read these fields on each call, so a test that wants another Windows version
    // sets them before calling Open.
    int major = 6, minor = 0, platform = 2;
    QString win, sys, user;
    QStringList log;
    int MajorVersion() const override { return major; }
    int MinorVersion() const override { return minor; }
    int PlatformId() const override { return platform; }
    QString WindowsFolder() const override { return win; }
    QString SystemFolder() const override { return sys; }
    QString UserFolder() const override { return user; }
    // Logs the call and still forwards it, so the spacing really changes and later reads see it.
    void SetIconMetrics(int h, int v) override {
        log << QStringLiteral("metrics %1 %2").arg(h).arg(v);
        TWinServices::SetIconMetrics(h, v);
    }
    void BroadcastSettingChange() override { log << QStringLiteral("broadcast"); }
    // The answer is fixed at false, so callers take the path they have for that answer.
    bool ApplyActiveDesktop() override {
        log << QStringLiteral("activedesktop");
        return false;
    }
    bool RefreshProgman() override {
        log << QStringLiteral("progman");
        return false;
    }
    // Lettered drives: letter to root folder and type.
    QHash<QChar, QPair<QString, int>> drives;
    // Keeps the letters of type 3. QHash has no defined order, so the sort makes the result
    // repeatable: C and D of type 3 with A of type 2 give C, D.
    QStringList FixedDrives() const override {
        QStringList letters;
        for (auto it = drives.begin(); it != drives.end(); ++it)
            if (it.value().second == 3) letters << QString(it.key());
        letters.sort();
        return letters;
    }
    // An unknown letter gives an empty root here and type 0 below, because value() falls back to a
    // default pair.
    QString DriveRoot(QChar letter) const override { return drives.value(letter).first; }
    int DriveType(QChar letter) const override { return drives.value(letter).second; }
    // Attributes kept by path; every change is logged with the path relative to the root.
    QHash<QString, int> attributes;
    QString root;
    int GetAttributes(const QString& path) override { return attributes.value(path); }
    // Works on a copy of the path, so the stored key keeps its full form. With root /t, setting
    // read-only and hidden on /t/a logs "attr /t/a" shortened to "attr /a RH".
    void SetAttributes(const QString& path, int value) override {
        attributes[path] = value;
        log << QStringLiteral("attr %1 %2").arg(QString(path).remove(root), Marks(value));
    }
    // The letters come in the fixed order R, H, S whatever else is set; other bits are ignored,
    // and "-" stands for none of the three.
    static QString Marks(int value) {
        QString text;
        if (value & faReadOnly) text += u'R';
        if (value & faHidden) text += u'H';
        if (value & faSystem) text += u'S';
        return text.isEmpty() ? QStringLiteral("-") : text;
    }
    QHash<QString, QString> shortNames;
    QString ShortName(const QString& path) const override { return shortNames.value(path); }
};

// The ICO of a group: distinct sizes per group so that the oracle tells them apart.
inline QByteArray MakeIco(const QString& dir, const QString& name, std::vector<int> sizes, QRgb colour) {
    QStringList args{QStringLiteral("-c"), QStringLiteral("-o"), dir + u'/' + name + QStringLiteral(".ico")};
    for (int s : sizes) {
        // Each size gets its own picture with transparent corners. At 16 pixels the white square
        // covers 4 to 7 in both directions, off centre, so a flipped image would differ.
        QImage image(s, s, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colour));
        p.drawEllipse(0, 0, s, s);
        p.setBrush(Qt::white);
        p.drawRect(s / 4, s / 4, s / 4, s / 4);
        // The painter has to let go of the image before it is saved.
        p.end();
        const QString png = dir + QStringLiteral("/%1_%2.png").arg(name).arg(s);
        image.save(png);
        args << png;
    }
    RunOracle(QStringLiteral("icotool"), args, "icoutils");
    return ReadWholeFile(dir + u'/' + name + QStringLiteral(".ico"));
}

// shell32.dll with icon groups 1, 3 and 137, built once.
inline const QByteArray& Shell32Bytes() {
    // A function-local static runs the lambda on the first call. The temporary folder disappears
    // when the lambda returns, so the bytes are all that is kept.
    static QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString d = dir.path();
        MakeIco(d, QStringLiteral("g1"), {16, 32}, 0xFFCC2020);
        MakeIco(d, QStringLiteral("g3"), {32, 48}, 0xFF20A020);
        MakeIco(d, QStringLiteral("g137"), {24}, 0xFF2020CC);
        WriteWholeFile(d + QStringLiteral("/s.rc"), "1 ICON \"g1.ico\"\n3 ICON \"g3.ico\"\n137 ICON \"g137.ico\"\n");
        // The -I folder lets windres find the ICO files, which the script names without a path.
        RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"),
                  {QStringLiteral("-I"), d, QStringLiteral("-i"), d + QStringLiteral("/s.rc"), QStringLiteral("-o"),
                   d + QStringLiteral("/s.o")},
                  "binutils-mingw-w64-x86-64");
        // The DLL holds resources and no code, hence the entry point of 0.
        RunOracle(QStringLiteral("x86_64-w64-mingw32-ld"),
                  {QStringLiteral("--dll"), QStringLiteral("-e"), QStringLiteral("0"), QStringLiteral("-o"),
                   d + QStringLiteral("/shell32.dll"), d + QStringLiteral("/s.o")},
                  "binutils-mingw-w64-x86-64");
        return ReadWholeFile(d + QStringLiteral("/shell32.dll"));
    }();
    return bytes;
}

// Width x height x depth of every image icotool lists for an ICO.
inline std::multiset<std::tuple<int, int, int>> OracleImages(const QString& ico) {
    QByteArray out;
    RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), ico}, "icoutils", &out);
    // A multiset ignores the order of the images but still counts duplicates.
    std::multiset<std::tuple<int, int, int>> result;
    static const QRegularExpression re(QStringLiteral("--width=(\\d+) --height=(\\d+) --bit-depth=(\\d+)"));
    for (const auto& line : QString::fromUtf8(out).split(u'\n')) {
        const auto m = re.match(line);
        if (m.hasMatch()) result.emplace(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    return result;
}

inline std::multiset<std::tuple<int, int, int>> Images(const TIcon& icon) {
    std::multiset<std::tuple<int, int, int>> result;
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage* s = icon.Images()[i];
        result.emplace(s->GetWidth(), s->GetHeight(), s->GetBitsPerPixel());
    }
    return result;
}

class WinCustom : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        // An empty module stops the set-up here, before a test can fail for less obvious reasons.
        ASSERT_FALSE(Shell32Bytes().isEmpty());
        root = home.Path();
        services.win = root + QStringLiteral("/Windows/");
        services.sys = services.win + QStringLiteral("System32/");
        services.user = root + QStringLiteral("/user/");
        services.root = root;
        QDir().mkpath(services.sys);
        QDir().mkpath(services.user);
        WriteWholeFile(services.sys + QStringLiteral("shell32.dll"), Shell32Bytes());
        store = services.user + QStringLiteral("registry.reg");
        // Tables of cases set up again: each case starts from the hand-written store.
        QFile::remove(store);
        QFile::remove(services.user + QStringLiteral("ShellIconCache"));
        services.log.clear();
        // The qualified call skips the recording override, so the reset to 75 leaves the log
        // empty.
        services.TWinServices::SetIconMetrics(75, 75);
        // QFile::copy refuses to overwrite, which is why the old store is removed first.
        QFile::copy(QStringLiteral(GLINT_TEST_DATA "/wincustom/store.reg"), store);
        // The copy takes over the source's permissions; a read-only source tree would otherwise
        // give a store that cannot be written.
        QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
    }
    std::unique_ptr<TCustomIconsModel> Open() {
        auto model = std::make_unique<TCustomIconsModel>(services, store);
        model->ReadShellSettings();
        model->LoadIconTable();
        return model;
    }
    // Tells three cases apart: a missing key, a missing value and a value that is present but
    // empty. The parameter root hides the fixture's folder of that name.
    QString Read(HKEY root, const QString& key, const QString& name) {
        TRegistry reg(store);
        reg.SetRootKey(root);
        if (!reg.OpenKeyReadOnly(key)) return QStringLiteral("<no key>");
        return reg.ValueExists(name) ? reg.ReadString(name) : QStringLiteral("<none>");
    }
    void Write(HKEY root, const QString& key, const QString& name, const QString& value) {
        TRegistry reg(store);
        reg.SetRootKey(root);
        reg.OpenKey(key, true);
        reg.WriteString(name, value);
    }
    // Both the id and the value name must match, since one id can have several rows. The item
    // stays owned by the model; null means no such row.
    static TCustomIconFileInfo* Find(TCustomIconsModel& m, const char* id, const char* valueName = "") {
        for (auto& item : m.IconItems)
            if (qstrcmp(item->Row->Id, id) == 0 && qstrcmp(item->Row->ValueName, valueName) == 0) return item.get();
        return nullptr;
    }
    TempHome home;
    QString root, store;
    RecordingServices services;
};

} // namespace glint::test

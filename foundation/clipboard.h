#pragma once
// The program's clipboard object. Nested Open/Close calls form one transaction: everything
// written between the outermost Open and Close is handed to the system clipboard as one
// QMimeData at that Close, so other programs never see a half-written clipboard.
#include "platform/exception.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class QMimeData;

namespace glint {

class TBitmap;
class TGraphic;

GLINT_DECLARE_EXCEPTION(EClipboardError, Exception);

// MIME types of images on the clipboard.
inline constexpr const char* ClipboardPngMime = "image/png";
inline constexpr const char* ClipboardQtImageMime = "application/x-qt-image";

// The MIME type under which a private format of ours travels: "application/x-glintmark-"
// followed by the name in lower case, characters outside [a-z0-9.+-] turned into '-'.
QString RegisterClipboardFormat(const QString& name);

// Decodes PNG (or any image Qt reads) bytes taken from the clipboard; a null image when they
// are damaged or the picture exceeds our size caps.
QImage DecodeClipboardImage(const QByteArray& data);

class TRusClipboard {
public:
    TRusClipboard();
    ~TRusClipboard();
    TRusClipboard(const TRusClipboard&) = delete;
    TRusClipboard& operator=(const TRusClipboard&) = delete;

    // Needs a QGuiApplication; raises EClipboardError "Cannot open clipboard" without one.
    void Open();
    // Kept for callers that retried while another program held the clipboard; Qt's clipboard
    // is never held, so this is one Open.
    void OpenRetry(int attempts);
    // An unmatched Close does nothing.
    void Close();
    int OpenCount() const { return fOpenCount; }

    // Open, empty, Close: inside an outer transaction the emptying happens at its Close.
    void Clear();
    // Starts the new content once per transaction; the writers below call it.
    void Adding();
    // Inside a transaction: its writes join the clipboard's present formats instead of
    // replacing them, unless it empties the clipboard (Clear).
    void KeepContent();

    // Writers: each opens and closes around itself, so they work alone or inside a transaction.
    void SetFormat(const QString& mime, const QByteArray& data);
    void SetText(const QString& text);
    // image/png (what other programs read) and application/x-qt-image (what Qt reads).
    void SetImage(const QImage& image);
    void Assign(const QImage& image) { SetImage(image); }
    void Assign(const TBitmap& bitmap);

    // Readers look at the system clipboard as it stands (the committed content).
    QStringList Formats() const;
    bool HasFormat(const QString& mime) const;
    QByteArray GetFormat(const QString& mime) const;
    QString GetText() const;
    // The image from image/png first, then Qt's own image; null when there is none.
    QImage GetImage() const;
    bool HasImage() const;
    // Fills the image; "Invalid clipboard format" when the clipboard holds no readable image.
    void AssignTo(QImage& image) const;
    void AssignTo(TBitmap& bitmap) const;
    // A new picture of the registered class for the first clipboard format, in the clipboard's
    // order, whose MIME type names an extension of the picture registry, read from that data;
    // "Invalid clipboard format" when no format has a class. The reader's errors pass through.
    void AssignTo(std::unique_ptr<TGraphic>& picture) const;

private:
    const QMimeData* Current() const;

    int fOpenCount = 0;
    bool fEmptied = false;
    bool fKeep = false;
    std::unique_ptr<QMimeData> fPending;
};

// The program-wide instance, made on first use.
TRusClipboard& RusClipboard();

// Holds the clipboard open for a scope and closes it on every way out, an exception included.
class TClipboardOpen {
public:
    explicit TClipboardOpen(TRusClipboard& clipboard = RusClipboard(), int attempts = 1) : fClipboard(clipboard)
    {
        fClipboard.OpenRetry(attempts);
    }
    ~TClipboardOpen() { fClipboard.Close(); }
    TClipboardOpen(const TClipboardOpen&) = delete;
    TClipboardOpen& operator=(const TClipboardOpen&) = delete;

private:
    TRusClipboard& fClipboard;
};

} // namespace glint

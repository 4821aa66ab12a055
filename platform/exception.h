#pragma once
// Exceptions of the class-library layer. Messages are plain English texts; what() gives UTF-8.
#include <QString>
#include <QByteArray>
#include <exception>

namespace glint {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A message about a file, followed by the file's path: "Invalid SVG picture: /a/b.svg". A message
// that ends its sentence gives up the full stop to the colon.
inline QString MessageAboutFile(QString message, const QString& path) {
    if (message.endsWith(u'.') && !message.endsWith(QLatin1String(".."))) message.chop(1);
    return message + QStringLiteral(": ") + path;
}

// From a handler of e, a reader's exception about the file at path: the reader's message tells
// the cause, and the user learns the file too. e goes on as it is when it names the file already,
// else an Exception with the message about the file.
[[noreturn]] inline void RethrowNamingFile(const Exception& e, const QString& path) {
    if (e.Message().contains(path.mid(path.lastIndexOf(u'/') + 1))) throw;
    throw Exception(MessageAboutFile(e.Message(), path));
}

#define GLINT_DECLARE_EXCEPTION(Name, Base)                      \
    class Name : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
    }

GLINT_DECLARE_EXCEPTION(EListError, Exception);
GLINT_DECLARE_EXCEPTION(EConvertError, Exception);
GLINT_DECLARE_EXCEPTION(EStreamError, Exception);
GLINT_DECLARE_EXCEPTION(EReadError, EStreamError);
GLINT_DECLARE_EXCEPTION(EWriteError, EStreamError);
GLINT_DECLARE_EXCEPTION(EFOpenError, EStreamError);
GLINT_DECLARE_EXCEPTION(EFCreateError, EStreamError);
GLINT_DECLARE_EXCEPTION(EInvalidOperation, Exception);
GLINT_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
GLINT_DECLARE_EXCEPTION(EOutOfResources, Exception);

} // namespace glint

/*
 * Gives the class-library layer one exception base that carries its text both as a QString and as
 * UTF-8 bytes, and derives the named kinds from it by macro. Read, write, open and create failures
 * descend from EStreamError, so one handler for that type catches them all.
 */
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
    // Must stay declared above utf8_: members are initialised in declaration order, and utf8_ is
    // converted from message_, not from the moved-out parameter.
    QString message_;
    QByteArray utf8_;
};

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

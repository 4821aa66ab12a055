/*
 * Stores and loads an object's named properties through one DefineProperties method that serves
 * both directions. The writer emits each property as it is defined; the reader takes a name from
 * the stream, then runs the object's whole DefineProperties so that the matching definition reads
 * the values. Properties may therefore be read back in another order than the object defines them.
 */
#include "platform/propertystream.h"

namespace glint {

namespace {
[[noreturn]] void InvalidValue() { throw EReadError(QStringLiteral("Invalid property value")); }
} // namespace

void TWriter::DefineProperty(const QString& name, const TReaderProc&, const TWriterProc& writeData,
                             bool hasData) {
    if (!hasData || !writeData) return;
    QByteArray utf8 = name.toUtf8();
    // The length counts UTF-8 bytes, not characters, and must fit one byte; a length of 0 would
    // read as the end marker. Checked before anything of the property is written.
    if (utf8.isEmpty() || utf8.size() > 255)
        throw EWriteError(QStringLiteral("Invalid property name %1").arg(name));
    stream_.WriteU8(uint8_t(utf8.size()));
    stream_.WriteBytes(utf8);
    writeData(*this);
}

void TWriter::WriteInteger(int32_t value) {
    // -5 takes two bytes, tag 2 and 0xFB; 200 is past the 8-bit range and takes tag 3 and two
    // value bytes.
    if (value >= -128 && value <= 127) {
        stream_.WriteU8(uint8_t(TValueType::vaInt8));
        stream_.WriteU8(uint8_t(int8_t(value)));
    } else if (value >= -32768 && value <= 32767) {
        stream_.WriteU8(uint8_t(TValueType::vaInt16));
        stream_.WriteI16LE(int16_t(value));
    } else {
        stream_.WriteU8(uint8_t(TValueType::vaInt32));
        stream_.WriteI32LE(value);
    }
}

void TWriter::WriteFloat(double value) {
    stream_.WriteU8(uint8_t(TValueType::vaDouble));
    stream_.WriteDoubleLE(value);
}

void TWriter::WriteProperties(TPersistent& object) {
    object.DefineProperties(*this);
    // vaNull is 0, so ReadProperties meets it as a name of length 0 and stops.
    stream_.WriteU8(uint8_t(TValueType::vaNull));
}

void TReader::DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc&,
                             bool) {
    // Once one definition has read the values, a second of the same name must not read on into the
    // next property.
    if (handled_ || !readData || name != pending_) return;
    handled_ = true;
    readData(*this);
}

int32_t TReader::ReadInteger() {
    switch (TValueType(stream_.ReadU8())) {
    // The cast to int8_t restores the sign: 0xFB gives -5, not 251.
    case TValueType::vaInt8: return int8_t(stream_.ReadU8());
    case TValueType::vaInt16: return stream_.ReadI16LE();
    case TValueType::vaInt32: return stream_.ReadI32LE();
    default: InvalidValue();
    }
}

double TReader::ReadFloat() {
    switch (TValueType(stream_.ReadU8())) {
    case TValueType::vaDouble: return stream_.ReadDoubleLE();
    // Whole numbers stored as integers read as floats too.
    case TValueType::vaInt8: return int8_t(stream_.ReadU8());
    case TValueType::vaInt16: return stream_.ReadI16LE();
    case TValueType::vaInt32: return stream_.ReadI32LE();
    default: InvalidValue();
    }
}

void TReader::ReadProperties(TPersistent& object) {
    for (;;) {
        uint8_t length = stream_.ReadU8();
        if (length == 0) return;
        pending_ = QString::fromUtf8(stream_.ReadBytes(length));
        handled_ = false;
        object.DefineProperties(*this);
        // Values carry no total length, so an unknown property cannot be skipped.
        if (!handled_)
            throw EReadError(QStringLiteral("Property %1 does not exist").arg(pending_));
    }
}

} // namespace glint

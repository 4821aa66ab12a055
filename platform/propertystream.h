#pragma once
// Named properties of persistent objects in a byte stream, in the manner of the class library's
// component streaming. Only this program reads what it writes, so the layout is our own:
//   property := name-length byte (1..255), name bytes (UTF-8), the values the object wrote
//   end      := a zero byte
// Values carry a one-byte tag (integers in the smallest of 8, 16 or 32 bits, floats as doubles);
// raw bytes written through Write carry none.
#include "platform/persistent.h"
#include "platform/streams.h"
#include <functional>

namespace glint {

enum class TValueType : uint8_t { vaNull = 0, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaDouble = 21 };

class TReader;
class TWriter;
using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;

class TFiler {
public:
    explicit TFiler(TStream& stream) : stream_(stream) {}
    virtual ~TFiler() = default;
    TStream& Stream() { return stream_; }

    // Writing: when hasData, the name and then writeData's values are stored.
    // Reading: when name is the property being read, readData reads its values.
    virtual void DefineProperty(const QString& name, const TReaderProc& readData,
                                const TWriterProc& writeData, bool hasData) = 0;

protected:
    TStream& stream_;
};

class TWriter : public TFiler {
public:
    using TFiler::TFiler;
    void DefineProperty(const QString& name, const TReaderProc& readData,
                        const TWriterProc& writeData, bool hasData) override;

    void WriteInteger(int32_t value);
    void WriteFloat(double value);
    void Write(const void* buffer, int64_t count) { stream_.WriteBuffer(buffer, count); }

    // Every property the object defines, then the end marker.
    void WriteProperties(TPersistent& object);
};

class TReader : public TFiler {
public:
    using TFiler::TFiler;
    void DefineProperty(const QString& name, const TReaderProc& readData,
                        const TWriterProc& writeData, bool hasData) override;

    // Raise EReadError on a short stream or a value of another kind.
    int32_t ReadInteger();
    double ReadFloat();
    void Read(void* buffer, int64_t count) { stream_.ReadBuffer(buffer, count); }
    // Bytes left in the stream: readers check counts against it before allocating.
    int64_t Remaining() { return stream_.Remaining(); }

    // Reads properties up to the end marker into object; an unknown name raises EReadError.
    void ReadProperties(TPersistent& object);

private:
    QString pending_;
    bool handled_ = false;
};

} // namespace glint

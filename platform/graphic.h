#pragma once
// The abstract picture class and the lookup of picture classes by file extension. The classes
// belong to the file formats of the icon layer, which keeps them and answers the lookup.
#include "platform/exception.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace glint {

class TStream;
class TGraphic;

enum TProgressStage { psStarting, psRunning, psEnding };
// Reports the course of a long load: the stage, the percentage done and a text for the status line.
using TProgressEvent =
    std::function<void(TGraphic& sender, TProgressStage stage, int percentDone, const QString& message)>;

class TGraphic {
public:
    virtual ~TGraphic() = default;

    // Name of the concrete class, used in the messages of refused assignments.
    virtual QString ClassName() const = 0;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;

    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // Files go through the stream operations; saving replaces the target only once the whole
    // picture was written.
    virtual void LoadFromFile(const QString& fileName);
    virtual void SaveToFile(const QString& fileName);

    // Becomes a copy of source; the base refuses with EConvertError.
    virtual void Assign(const TGraphic& source);

    TProgressEvent OnProgress;

protected:
    [[noreturn]] void RefuseAssign(const QString& sourceClass) const;
    void Progress(TProgressStage stage, int percentDone, const QString& message = QString()) {
        if (OnProgress) OnProgress(*this, stage, percentDone, message);
    }
};

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

struct TPictureFormat {
    QString extension;    // without the dot, compared case-insensitively
    QString description;
    TGraphicFactory factory;
};

// Picture classes by file extension. The file-format registry (iconformats/fileformats.h) holds
// them, one format entry each; being a layer above, it installs itself here once it is filled.
// Until then no class is known.
class TPicture {
public:
    struct TLookup {
        // nullptr when no class reads the extension (given without the dot).
        std::function<const TPictureFormat*(const QString& extension)> find;
        std::function<std::vector<TPictureFormat>()> all;
    };
    static void SetLookup(TLookup lookup);

    // nullptr when no class reads the extension (given with or without the dot).
    static const TPictureFormat* FindFileFormat(const QString& extension);
    static std::vector<TPictureFormat> FileFormats();
    // A new empty picture of the class registered for the extension, or nullptr.
    static std::unique_ptr<TGraphic> CreateGraphic(const QString& extension);
};

} // namespace glint

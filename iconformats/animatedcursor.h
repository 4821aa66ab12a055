#pragma once
// An animated cursor as the ANI file (RIFF form "ACON") holds it: named frames (each a cursor),
// the sequence of frames the steps show, a display rate per step in jiffies (1/60 s), the
// "anih" header, a title and an artist.
#include "foundation/valuelists.h"
#include "iconformats/iconlibrary.h"
#include "platform/persistent.h"
#include <QString>
#include <cstdint>
#include <memory>

namespace glint {

class TStream;

// The 36-byte "anih" chunk.
struct TAniHeader {
    uint32_t cbSize = 36;
    uint32_t nFrames = 0;
    uint32_t nSteps = 0;
    uint32_t iWidth = 32;
    uint32_t iHeight = 32;
    uint32_t iBitCount = 4;
    uint32_t nPlanes = 1;
    uint32_t iDispRate = 10;
    uint32_t bfAttributes = 1; // bit 0: frames are icon data; bit 1: the file has a sequence
    friend bool operator==(const TAniHeader&, const TAniHeader&) = default;
};

class TAnimatedCursor : public TPersistent {
public:
    // RIFF sizes outside this range are not animated cursors.
    static constexpr uint32_t MinRiffSize = 44;
    static constexpr uint32_t MaxRiffSize = 2000000;

    TAnimatedCursor();
    ~TAnimatedCursor() override;

    QString ClassName() const override { return QStringLiteral("TAnimatedCursor"); }
    // Only into another animated cursor: frames deep-copied with their names, the lists, texts
    // and header copied.
    void AssignTo(TPersistent& dest) const override;

    // Title, artist, sequence, frames and rates; the header stays.
    void Clear();
    int GetFrameCount() const { return Frames.Count(); }
    // Null for an index outside the lists; the images may be null for an empty frame.
    TIcon* GetFrame(int i) const;
    TIconImage* GetFrameImage(int i) const;
    TIcon* GetStepFrame(int i) const;
    TIconImage* GetStepImage(int i) const;

    // Raises EReadError "Invalid stream format" for anything but a RIFF "ACON" stream of 44 to
    // 2,000,000 bytes. After loading every step names a frame and has a rate.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path);

    // Appends the frame and a step showing it at the display rate.
    void AddFrame(std::unique_ptr<TIcon> frame, const QString& name);
    void AddFrameImage(std::unique_ptr<TIconImage> image);
    void InsertFrame(int index, std::unique_ptr<TIcon> frame, const QString& name);
    // Removes step i and its rate, and its frame when no other step shows it.
    void DeleteStep(int i);
    void MoveStep(int from, int to);
    void ReverseSteps();
    // The other's shown frames move over in the order its steps first show them; its steps
    // follow with their rates.
    void AppendCursor(std::unique_ptr<TAnimatedCursor> other);

    // As many steps as frames, step i showing frame i.
    bool IsPlainSequence() const;
    void UpdateHeader();
    // Steps naming a missing frame are dropped; an empty sequence becomes the plain one; one
    // rate per step (missing ones the display rate).
    void CompleteLists();

    TIconList Frames;
    TListLongint Sequence;
    TListLongint Rates;
    QString Title;
    QString Artist;
    TAniHeader Header;

private:
    void ReadChunks(TStream& stream, int64_t end);
};

} // namespace glint

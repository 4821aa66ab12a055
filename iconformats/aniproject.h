#pragma once
// The animation editor's document: a layered project whose images are the frames of an
// animated cursor, one display rate per image, and the cursor's title and artist. Stored as a
// project stream with flag 4 and an extension block.
#include "foundation/valuelists.h"
#include "iconformats/iconproject.h"
#include <QString>

namespace glint {

class TAnimatedCursor;
class TIconList;

class TAniProject : public TIconProject {
public:
    static constexpr int32_t StandardRate = 10;
    static constexpr int32_t Jiffies = 60;    // rate unit: 1/60 s
    static constexpr int32_t Hundredths = 100; // rate unit: 1/100 s

    TAniProject();
    ~TAniProject() override;

    QString ClassName() const override { return QStringLiteral("TAniProject"); }

    // Another animated-cursor project keeps its title, artist and rates; icons and plain
    // projects give one standard rate per image.
    void Assign(const TGraphic& source) override;
    void Assign(const TIcon& icon) override;
    void Assign(const TRusClipboard& clipboard) override;
    using TIconProject::AssignTo;
    void AssignTo(TIconProject& target) const override;

    // Flags other than 0, 1 and 4 leave the project as it was.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    void Clear() override;
    void MoveImage(int from, int to) override;
    void DeleteImage(int index) override;
    void AddImage(std::unique_ptr<TIconImage> image) override;
    void InsertImage(int index, std::unique_ptr<TIconImage> image) override;
    void AddBitmap(const TBitmap& colour, const TBitmap* mask, int threshold) override;
    void AddIconImages(TIcon& icon) override;
    void AppendProject(const TIconProject& source) override;
    // For each step of the cursor, a copy of the first image of the frame it shows with a
    // one-layer stack, and the step's rate.
    void AppendProject(const TAnimatedCursor& cursor);
    // The cursor becomes one frame per image, the plain sequence, the rates in jiffies, title
    // and artist. Layers are not flattened here.
    void AssignTo(TAnimatedCursor& cursor) const;
    void SaveToAniFile(const QString& path) const;
    // Both lists cleared, then every image listed in order with the plain sequence.
    void BuildFrames(TIconList& images, TListLongint& sequence) const;

    // Default rate and unit back to their standard, one standard rate per image.
    void ResetRates();
    // One rate per image: the default rate (standard when 0) for the missing ones.
    void EnsureRates();
    // Each image of the icon, in order, inserted at index; the icon is left empty.
    void InsertFramesFrom(int index, TIcon& icon);
    // Images, stacks and rates in reverse order.
    void ReverseFrames();

    TListLongint Rates;
    QString Title;
    QString Artist;
    int32_t DefaultRate = StandardRate;
    int32_t RateUnit = Jiffies;

private:
    void ResetProperties();
    void DropSurplusRates();
};

} // namespace glint

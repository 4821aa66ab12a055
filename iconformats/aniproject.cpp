// The animated cursor project: rates kept in step with the images, and the flag-4 extension.
#include "iconformats/aniproject.h"

#include "foundation/binarystreams.h"
#include "iconformats/animatedcursor.h"
#include "platform/arith.h"
#include "platform/streams.h"
#include <algorithm>

namespace glint {

namespace {

// Keeps a list of display rates beside the images of a layered project, one rate for each image.
// The overrides for editing let the base class change the images and then make the same change to
// the rates, or fill in missing ones through EnsureRates. Conversions go both ways: a cursor's
// steps become images, and images become frames with a plain sequence. The stream is the base
// project followed by a block with its length in front, so a reader can skip what it does not use.
bool KnownFlag(int flag) { return flag == 0 || flag == 1 || flag == 4; }

} // namespace

TAniProject::TAniProject() = default;
TAniProject::~TAniProject() = default;

// Leaves the rate list empty, unlike ResetRates, which refills it. Callers that bring in new
// images therefore run ResetRates afterwards.
void TAniProject::ResetProperties() {
    DefaultRate = StandardRate;
    RateUnit = Jiffies;
    Title.clear();
    Artist.clear();
    Rates.Clear();
}

void TAniProject::DropSurplusRates() {
    while (Rates.Count() > Icon().Images().Count()) Rates.Delete(Rates.Count() - 1);
}

void TAniProject::Clear() {
    TIconProject::Clear();
    ResetProperties();
}

// Needs the final images, as it adds one rate for each. Title and artist are kept.
void TAniProject::ResetRates() {
    DefaultRate = StandardRate;
    RateUnit = Jiffies;
    Rates.Clear();
    for (int i = 0; i < Icon().Images().Count(); ++i) Rates.Add(StandardRate);
}

// An empty list is a full reset that also puts the default rate and unit back. Otherwise only the
// tail is filled: 2 rates, 4 images and a default of 7 append 7,7. Surplus rates are not touched.
void TAniProject::EnsureRates() {
    if (Rates.Count() == 0) {
        ResetRates();
        return;
    }
    while (Rates.Count() < Icon().Images().Count()) Rates.Add(DefaultRate == 0 ? StandardRate : DefaultRate);
}

void TAniProject::MoveImage(int from, int to) {
    // The count and both indexes are checked here as well, so that the rates stay put for a move
    // outside the list.
    const int n = Icon().Images().Count();
    TIconProject::MoveImage(from, to);
    if (from < 0 || from >= n || to < 0 || to >= n || from == to || from >= Rates.Count() || to >= Rates.Count())
        return;
    const int32_t rate = Rates.GetItem(from);
    // Removing before inserting makes the target the final index: moving 0 to 2 turns 5,6,7 into
    // 6,7,5.
    Rates.Delete(from);
    Rates.Insert(to, rate);
}

void TAniProject::DeleteImage(int index) {
    TIconProject::DeleteImage(index);
    // Rates may be fewer than images, so the index is checked against the rate list itself.
    if (index >= 0 && index < Rates.Count()) Rates.Delete(index);
}

void TAniProject::AddImage(std::unique_ptr<TIconImage> image) {
    TIconProject::AddImage(std::move(image));
    EnsureRates();
}

void TAniProject::InsertImage(int index, std::unique_ptr<TIconImage> image) {
    // At or past the end it is a plain append, and the new image gets the default rate. Inside the
    // list it copies the rate of the image it pushes back.
    if (index >= Icon().Images().Count()) {
        AddImage(std::move(image));
        return;
    }
    index = std::max(index, 0);
    TIconProject::InsertImage(index, std::move(image));
    if (index < Rates.Count()) Rates.Insert(index, Rates.GetItem(index));
    else EnsureRates();
}

void TAniProject::AddBitmap(const TBitmap& colour, const TBitmap* mask, int threshold) {
    TIconProject::AddBitmap(colour, mask, threshold);
    // Works from the counts, so it does not matter how many images the base class added.
    EnsureRates();
}

void TAniProject::AddIconImages(TIcon& icon) {
    TIconProject::AddIconImages(icon);
    EnsureRates();
}

void TAniProject::AppendProject(const TIconProject& source) {
    // Appending a project to itself does nothing; the lists would grow while being read.
    if (&source == this) return;
    TIconProject::AppendProject(source);
    if (auto* ani = dynamic_cast<const TAniProject*>(&source)) {
        for (int i = 0; i < ani->Rates.Count(); ++i) Rates.Add(ani->Rates.GetItem(i));
    } else {
        // Other projects carry no rates, so their images get the default one.
        EnsureRates();
    }
}

void TAniProject::InsertFramesFrom(int index, TIcon& icon) {
    // Inside the list each image goes in at the same place (ending up reversed); at the end
    // they are appended in order.
    const bool append = index >= Icon().Images().Count();
    while (icon.Images().Count() > 0) {
        // Taking the first image each time hands its ownership over and empties the icon, which
        // ends the loop.
        auto image = icon.Images().DeleteAt(0, false);
        if (append) AddImage(std::move(image));
        else InsertImage(index, std::move(image));
    }
}

void TAniProject::ReverseFrames() {
    const int n = Icon().Images().Count();
    if (n < 2) return;
    // Swaps pairs from the outside in; with 5 images, 0-4 and 1-3 change places and 2 stays.
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        Icon().Images().Exchange(i, j);
        // As i is below j, testing j alone shows that both stacks exist.
        if (j < StackCount()) std::swap(stacks_[size_t(i)], stacks_[size_t(j)]);
    }
    Rates.Reverse();
}

// ---- assignment ----------------------------------------------------------------------------

void TAniProject::Assign(const TGraphic& source) {
    if (&source == this) return;
    if (dynamic_cast<const TAniProject*>(&source)) {
        // Its own AssignTo copies title, artist and rates with the images.
        TIconProject::Assign(source);
        return;
    }
    ResetProperties();
    TIconProject::Assign(source);
    // Has to follow the base assignment, because the number of rates comes from the new images.
    ResetRates();
}

// Same order as above: properties cleared, images taken over, then one standard rate for each.
void TAniProject::Assign(const TIcon& icon) {
    ResetProperties();
    TIconProject::Assign(icon);
    ResetRates();
}

void TAniProject::Assign(const TRusClipboard& clipboard) {
    ResetProperties();
    TIconProject::Assign(clipboard);
    ResetRates();
}

void TAniProject::AssignTo(TIconProject& target) const {
    TIconProject::AssignTo(target);
    // Other kinds of project receive only what the base class copies. Rates travel with their
    // unit, since the numbers mean nothing without it.
    if (auto* ani = dynamic_cast<TAniProject*>(&target)) {
        ani->Rates = Rates;
        ani->Title = Title;
        ani->Artist = Artist;
        ani->DefaultRate = DefaultRate;
        ani->RateUnit = RateUnit;
    }
}

void TAniProject::AppendProject(const TAnimatedCursor& cursor) {
    // Goes by steps rather than frames, so a cursor with the steps 0,1,0 gives three images, the
    // first and last being separate copies.
    for (int s = 0; s < cursor.Sequence.Count(); ++s) {
        const TIconImage* image = cursor.GetStepImage(s);
        if (!image) continue;
        // Calls the base method on purpose: the override would add a default rate before the
        // step's own rate is added below.
        TIconProject::AddImage(image->CreateCopy());
        Rates.Add(s < cursor.Rates.Count() ? cursor.Rates.GetItem(s) : int32_t(cursor.Header.iDispRate));
    }
    EnsureRates();
}

void TAniProject::AssignTo(TAnimatedCursor& cursor) const {
    cursor.Clear();
    for (const auto& image : Icon().Images()) cursor.AddFrameImage(image->CreateCopy());
    // AddFrameImage has already added a step and a rate for each frame; both lists are rebuilt
    // here so that the project's rates take their place.
    cursor.Sequence.Clear();
    for (int i = 0; i < cursor.GetFrameCount(); ++i) cursor.Sequence.Add(i);
    cursor.Rates.Clear();
    for (int i = 0; i < Rates.Count(); ++i) {
        const int32_t rate = Rates.GetItem(i);
        // One jiffy is 100/60 hundredths, so 50 hundredths become 30 jiffies. Rates in any other
        // unit pass unchanged.
        cursor.Rates.Add(RateUnit == Hundredths ? Round(rate / (100.0 / 60.0)) : rate);
    }
    cursor.Title = Title;
    cursor.Artist = Artist;
    // Last, because it reads the first frame, the step count and the first rate.
    cursor.UpdateHeader();
}

void TAniProject::SaveToAniFile(const QString& path) const {
    TAnimatedCursor cursor;
    AssignTo(cursor);
    cursor.SaveToFile(path);
}

void TAniProject::BuildFrames(TIconList& images, TListLongint& sequence) const {
    images.Clear();
    sequence.Clear();
    for (const auto& image : Icon().Images()) {
        auto frame = std::make_unique<TAdvancedCursor>();
        frame->Images().Add(image->CreateCopy());
        images.InsertIcon(images.Count(), QString(), std::move(frame));
        // The count before the addition is the new step's own number, which gives 0,1,2 and so on.
        sequence.Add(sequence.Count());
    }
}

// ---- the stream ----------------------------------------------------------------------------

void TAniProject::LoadFromStream(TStream& stream) {
    // A negative result means the stream held a plain icon or cursor. A positive one means that an
    // extension block follows.
    const int flag = ReadProject(stream, KnownFlag);
    if (flag >= 0 && !KnownFlag(flag)) return;
    if (flag < 0) Rates.Clear(); // a plain icon or cursor: rates start over
    if (flag > 0) {
        const int32_t length = stream.ReadI32LE();
        const int64_t start = stream.Position();
        // The length is held between 0 and what the stream still has: a length of 500 with 120
        // bytes left ends after 120, and a negative one ends at once.
        const int64_t end = start + std::clamp<int64_t>(length, 0, stream.Size() - start);
        if (flag == 4) {
            Title = ReadCompactString(stream);
            Artist = ReadCompactString(stream);
            DefaultRate = stream.ReadI32LE();
            if (DefaultRate == 0) DefaultRate = StandardRate;
            RateUnit = stream.ReadI32LE();
            if (RateUnit == 0) RateUnit = Jiffies;
            const int32_t count = stream.ReadI32LE();
            Rates.Clear();
            // No stored rates: every image gets the default rate just read.
            if (count < 1) {
                for (int i = 0; i < Icon().Images().Count(); ++i) Rates.Add(DefaultRate);
            } else {
                // Only what the block holds, and never more than one per image.
                const int64_t room = std::max<int64_t>(0, end - stream.Position()) / 4;
                // A count of 1000 with 40 bytes left and 6 images reads min(1000, 10, 6) = 6
                // rates.
                const int64_t take = std::min<int64_t>({int64_t(count), room, Icon().Images().Count()});
                for (int64_t i = 0; i < take; ++i) Rates.Add(stream.ReadI32LE());
            }
        }
        // Skips what was not read: the whole block for flag 1, and for flag 4 the values after the
        // rates, such as the closing 0 that SaveToStream writes.
        stream.SetPosition(end);
    }
    DropSurplusRates();
    // The test keeps EnsureRates from running for a project with neither images nor rates, where
    // it would reset the default rate and unit just loaded.
    if (Rates.Count() < Icon().Images().Count()) EnsureRates();
}

void TAniProject::SaveToStream(TStream& stream) {
    WriteProject(stream, 4);
    const int64_t lengthAt = stream.Position();
    // Holds the place of the block length, which is known only once the block is complete.
    stream.WriteI32LE(0);
    WriteCompactString(stream, Title);
    WriteCompactString(stream, Artist);
    // Saving also changes the project: the first image's rate becomes its default rate.
    if (Rates.Count() > 0) DefaultRate = Rates.GetItem(0);
    stream.WriteI32LE(DefaultRate);
    stream.WriteI32LE(RateUnit);
    stream.WriteI32LE(Rates.Count());
    for (int i = 0; i < Rates.Count(); ++i) stream.WriteI32LE(Rates.GetItem(i));
    stream.WriteI32LE(0);
    const int64_t end = stream.Position();
    stream.SetPosition(lengthAt);
    // The length leaves out its own 4 bytes: with the field at 200 and the end at 260 it is 56.
    stream.WriteI32LE(int32_t(end - lengthAt - 4));
    stream.SetPosition(end);
}

} // namespace glint

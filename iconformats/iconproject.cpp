// The layered icon project and its ICPR stream.
#include "iconformats/iconproject.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"

#include "foundation/filemappingstream.h"
#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_replace.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstring>

namespace glint {

namespace {

[[noreturn]] void InvalidStream() { throw EReadError(QStringLiteral("Invalid stream format")); }

// Lets LoadFromStream hand ReadProject a test that accepts whatever flag byte the stream carries.
bool AnyFlag(int) { return true; }

// The target index counts in the finished list, because the item is taken out before it is put
// back. Moving 0 to 2 in A B C D erases to B C D and inserts at 2, giving B C A D.
template <typename T>
void MoveItem(std::vector<T>& items, int from, int to) {
    auto item = std::move(items[size_t(from)]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
}

} // namespace

TIconProject::TIconProject() : icon_(std::make_unique<TIcon>()) {}
TIconProject::~TIconProject() = default;

int TIconProject::Width() const {
    int w, h, d;
    icon_->GetMaxSize(w, h, d);
    return w;
}

int TIconProject::Height() const {
    int w, h, d;
    icon_->GetMaxSize(w, h, d);
    return h;
}

// ---- images and their stacks ---------------------------------------------------------------

void TIconProject::Clear() {
    stacks_.clear();
    icon_->Images().Clear();
    // The saved order holds bare pointers to the images just cleared. Left in place, they could
    // later match an unrelated image allocated at the same address.
    savedOrder_.reset();
}

void TIconProject::MoveImage(int from, int to) {
    const int n = icon_->Images().Count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    icon_->Images().Move(from, to);
    // A project can hold images without stacks, as after a paste from the clipboard, so both
    // positions are tested against the stack count as well.
    if (from < StackCount() && to < StackCount()) MoveItem(stacks_, from, to);
}

void TIconProject::DeleteImage(int index) {
    if (index >= 0 && index < StackCount()) stacks_.erase(stacks_.begin() + index);
    icon_->Images().Delete(index);
}

void TIconProject::AddImage(std::unique_ptr<TIconImage> image) {
    auto stack = std::make_unique<TIconLayersList>();
    // The stack copies the pixels while the pointer still owns the image; after the move into the
    // image list it is null.
    stack->Assign(*image);
    icon_->Images().Add(std::move(image));
    stacks_.push_back(std::move(stack));
}

void TIconProject::InsertImage(int index, std::unique_ptr<TIconImage> image) {
    icon_->Images().Insert(index, std::move(image));
    // With 3 stacks, index 7 becomes 3 and the new stack goes to the end; index -1 becomes 0.
    const int at = std::clamp(index, 0, StackCount());
    stacks_.insert(stacks_.begin() + at, std::make_unique<TIconLayersList>());
}

void TIconProject::AddBitmap(const TBitmap& colour, const TBitmap* mask, int threshold) {
    icon_->Images().AddBitmap(colour, mask, threshold);
    // The stack stays empty, and FlattenLayers passes over empty stacks, so the image keeps the
    // pixels it was given.
    stacks_.push_back(std::make_unique<TIconLayersList>());
}

void TIconProject::AddIconImages(TIcon& icon) {
    icon_->Images().TakeAllFrom(icon);
    EnsureLayerLists();
}

void TIconProject::AppendProject(const TIconProject& source) {
    // Appending a project to itself would grow the very lists the loops below walk through,
    // invalidating their iterators.
    if (&source == this) return;
    for (const auto& stack : source.stacks_) {
        auto copy = std::make_unique<TIconLayersList>();
        copy->Assign(*stack);
        stacks_.push_back(std::move(copy));
    }
    for (const auto& image : source.icon_->Images()) icon_->Images().Add(image->CreateCopy());
    savedOrder_.reset();
}

void TIconProject::SetPictureLayer(int index, const TIconImage& picture, const QString& name) {
    if (index < 0 || index >= StackCount()) return;
    TIconLayersList& stack = *stacks_[size_t(index)];
    int found = -1;
    // The search runs on after a hit, so of several picture layers the last one wins, which is the
    // lowest in the stack.
    for (int i = 0; i < stack.Count(); ++i)
        if (stack.GetLayer(i)->PictureLayer) found = i;
    // When no picture layer was found, found is -1 and every existing layer is hidden.
    for (int i = 0; i < stack.Count(); ++i)
        if (i != found) stack.GetLayer(i)->Hidden = true;
    TIconLayer* layer;
    if (found >= 0) {
        layer = stack.GetLayer(found);
        layer->Assign(picture);
    } else {
        stack.AddLayerFrom(picture);
        // AddLayerFrom puts its layer on top, so the new one is at index 0.
        layer = stack.GetLayer(0);
    }
    layer->Hidden = false;
    layer->PictureLayer = true;
    if (!name.isEmpty()) layer->Name = name;
}

// A single layer counts only when it has opacity or shadow set, since otherwise it holds no more
// than a plain picture. Two layers without effects give true; one without effects gives false.
bool TIconProject::HasLayers() const {
    return std::any_of(stacks_.begin(), stacks_.end(), [](const auto& s) {
        return s->Count() > 1 ||
               (s->Count() == 1 && (s->GetLayer(0)->Transparency != 0 || s->GetLayer(0)->ShadowSize != 0));
    });
}

void TIconProject::FlattenLayers(bool all) {
    const int n = std::min(StackCount(), icon_->Images().Count());
    for (int i = 0; i < n; ++i) {
        const TIconLayersList& stack = *stacks_[size_t(i)];
        // An empty stack has nothing to render and must not overwrite its image, even when all
        // stacks are asked for.
        if (stack.Count() > 0 && (all || stack.HasChangedLayers())) stack.AssignTo(*icon_->Images()[i]);
    }
}

bool TIconProject::LayersMatchImage(int index, const TIconImage& image) const {
    if (index < 0 || index >= StackCount()) return false;
    TBitmap rendered;
    // The bitmap starts with width 0, so Render gives it the top layer's size, and ColorNone keeps
    // the alpha unflattened.
    stacks_[size_t(index)]->Render(rendered, ColorNone);
    // Going through a layer brings the image into the same 32-bit straight-alpha form as the
    // rendered stack, whatever its own depth.
    TIconLayer layer;
    layer.Assign(image);
    return SameBitmap32(rendered, layer.Bitmap());
}

void TIconProject::EnsureLayerLists() {
    while (StackCount() < icon_->Images().Count()) stacks_.push_back(std::make_unique<TIconLayersList>());
}

void TIconProject::ResetLayerStacks() {
    stacks_.clear();
    EnsureLayerLists();
}

void TIconProject::SaveImageOrder() {
    // The pointers serve only as identities and are never followed. ApplyImageOrder recognises an
    // image only if the same object is still in the list; a copy counts as new.
    std::vector<const TIconImage*> order;
    for (const auto& image : icon_->Images()) order.push_back(image.get());
    savedOrder_ = std::move(order);
}

void TIconProject::ApplyImageOrder() {
    if (!savedOrder_) return;
    // The order is taken out and reset first, so it serves once; a second call without a new save
    // does nothing.
    const std::vector<const TIconImage*> order = std::move(*savedOrder_);
    savedOrder_.reset();
    // With unequal counts the positions can't pair stacks with images, so all layers are dropped
    // for empty stacks.
    if (StackCount() != icon_->Images().Count()) {
        ResetLayerStacks();
        return;
    }
    std::vector<std::unique_ptr<TIconLayersList>> old = std::move(stacks_);
    stacks_.clear();
    for (const auto& image : icon_->Images()) {
        // The old position of the image is also that of its stack. Saved as A B C and now C A B,
        // the lookups give 2, 0, 1. A stack already handed out is null, so it can't be used twice.
        const auto at = std::find(order.begin(), order.end(), image.get());
        const size_t k = size_t(at - order.begin());
        if (at != order.end() && k < old.size() && old[k]) stacks_.push_back(std::move(old[k]));
        else stacks_.push_back(std::make_unique<TIconLayersList>());
    }
    // Stacks whose images were not found go to the end, the last one first.
    for (size_t k = old.size(); k-- > 0;)
        if (old[k]) stacks_.push_back(std::move(old[k]));
}

// ---- assignment and drawing ----------------------------------------------------------------

void TIconProject::Assign(const TGraphic& source) {
    if (auto* project = dynamic_cast<const TIconProject*>(&source)) {
        if (project != this) project->AssignTo(*this);
        return;
    }
    TGraphic::Assign(source);
}

void TIconProject::Assign(const TIcon& icon) {
    stacks_.clear();
    icon_->Assign(&icon);
    EnsureLayerLists();
}

void TIconProject::Assign(const TRusClipboard&) {
    stacks_.clear();
    icon_->LoadFromClipboard();
}

void TIconProject::AssignTo(TIcon& target) {
    // Flattening writes into this project's own images, which is why this overload is not const.
    FlattenLayers(false);
    target.Assign(icon_.get());
}

void TIconProject::AssignTo(TIconProject& target) const {
    if (&target == this) return;
    target.Clear();
    target.icon_->Assign(icon_.get());
    for (const auto& stack : stacks_) {
        auto copy = std::make_unique<TIconLayersList>();
        copy->Assign(*stack);
        target.stacks_.push_back(std::move(copy));
    }
}

// ---- the project stream --------------------------------------------------------------------

int TIconProject::ReadProject(TStream& stream, bool (*acceptedFlag)(int)) {
    const int64_t start = stream.Position();
    uint8_t head[4] = {};
    if (stream.Read(head, 4) != 4 || std::memcmp(head, Magic, 4) != 0) {
        // A plain icon or cursor stream.
        stream.SetPosition(start);
        uint8_t dir[4] = {};
        // An icon directory starts with a zero word and a little-endian type word, 2 for cursors.
        // Anything else, including a stream too short to tell, goes to the icon loader.
        const bool cursor = stream.Read(dir, 4) == 4 && dir[0] == 0 && dir[1] == 0 && dir[2] == 2 && dir[3] == 0;
        stream.SetPosition(start);
        stacks_.clear();
        if (cursor) {
            TAdvancedCursor read;
            read.LoadCursorFromStream(stream);
            icon_->Assign(&read);
        } else {
            icon_->LoadFromStream(stream);
        }
        ResetLayerStacks();
        return -1;
    }
    const int flag = stream.ReadU8();
    // The test comes before Clear, so a refused flag leaves the present contents alone.
    if (!acceptedFlag(flag)) return flag;
    Clear();
    const int32_t n = stream.ReadI32LE();
    // Every image record takes at least one byte; no count reserves memory.
    if (n < 0 || n > stream.Remaining()) InvalidStream();
    for (int32_t i = 0; i < n; ++i) {
        auto image = std::make_unique<TFileIconImage>();
        image->ReadFromStream(stream);
        if (flag != 0) {
            image->HotSpotX = stream.ReadI16LE();
            image->HotSpotY = stream.ReadI16LE();
        }
        icon_->Images().Add(std::move(image));
    }
    const int32_t m = stream.ReadI32LE();
    // Each stack takes at least the 4 bytes of its layer count, so 3 stacks need 12 bytes left.
    // The product is formed in 64 bits because a large count times 4 would overflow 32.
    if (m < 0 || int64_t(m) * 4 > stream.Remaining()) InvalidStream();
    for (int32_t j = 0; j < m; ++j) {
        auto stack = std::make_unique<TIconLayersList>();
        stack->LoadFromStream(stream);
        stacks_.push_back(std::move(stack));
    }
    // One stack per image, whatever the file said.
    stacks_.resize(std::min<size_t>(stacks_.size(), size_t(n)));
    // With 3 images and 5 stored stacks, the last two were read and dropped; with 1 stored, two
    // empty ones are added here.
    EnsureLayerLists();
    return flag;
}

// The order of fields must mirror ReadProject, which finds each record only by reading through the
// one before it.
void TIconProject::WriteProject(TStream& stream, int flag) const {
    stream.WriteBuffer(Magic, 4);
    stream.WriteU8(uint8_t(flag));
    stream.WriteI32LE(icon_->Images().Count());
    for (const auto& image : icon_->Images()) {
        image->WriteToStream(stream);
        if (flag != 0) {
            stream.WriteI16LE(image->HotSpotX);
            stream.WriteI16LE(image->HotSpotY);
        }
    }
    stream.WriteI32LE(StackCount());
    for (const auto& stack : stacks_) stack->SaveToStream(stream);
}

void TIconProject::LoadFromFile(const QString& fileName) {
    if (!TFileMappingStream::TReadOnce::ReadHeld(fileName, [this](TStream& stream) { LoadFromStream(stream); }))
        TGraphic::LoadFromFile(fileName);
}

void TIconProject::LoadFromStream(TStream& stream) {
    const int flag = ReadProject(stream, AnyFlag);
    if (flag > 0) {
        const int32_t length = stream.ReadI32LE();
        // The extension is skipped unread. Clamping turns a negative length into 0 and stops an
        // oversized one at the end of the stream.
        stream.Seek(std::clamp<int64_t>(length, 0, stream.Remaining()), TSeekOrigin::soCurrent);
    }
}

void TIconProject::SaveToStream(TStream& stream) {
    const auto& images = icon_->Images();
    const bool hotSpots = std::any_of(images.begin(), images.end(),
                                      [](const auto& i) { return i->HotSpotX != 0 || i->HotSpotY != 0; });
    WriteProject(stream, hotSpots ? 1 : 0);
    if (hotSpots) {
        // An extension of 4 bytes, a single zero, which LoadFromStream expects after any positive
        // flag.
        stream.WriteI32LE(4);
        stream.WriteI32LE(0);
    }
}

void LoadIconFromProjectFile(TIcon& icon, const QString& path) {
    TIconProject project;
    project.LoadFromFile(path);
    // The icon is copied directly, since the project's AssignTo would flatten changed stacks into
    // the images first.
    icon.Assign(&project.Icon());
}

void RegisterProjectPictures() {
    RegisterPictureClass(QStringLiteral("Icon project"), QStringLiteral("ICPR"), QStringLiteral("Icon Project"),
                                 [] { return std::make_unique<TIconProject>(); });
}

} // namespace glint

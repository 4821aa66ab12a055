#pragma once
// Layered icon documents: a layer (32-bit pixels with opacity, drop shadow, name, visibility),
// the layer stack of one image, and the project that holds an icon with one stack per image,
// stored as an ICPR file.
#include "foundation/geometrytypes.h"
#include "iconformats/icon.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace glint {

class TRusClipboard;
class TStream;

class TIconLayer {
public:
    static constexpr int MaxShadowSize = 5;

    TIconLayer();
    ~TIconLayer();
    TIconLayer(const TIconLayer&) = delete;
    TIconLayer& operator=(const TIconLayer&) = delete;

    // The image's pixels with straight alpha (other depths take their alpha from the mask);
    // the properties stay.
    void Assign(const TIconImage& image);
    // Bitmap and properties (not the shadow colour, the changed and the picture flag); the
    // effects are applied.
    void Assign(const TIconLayer& source);
    // The effective pixels become the target's picture; its hot spot and packed flag stay.
    void AssignTo(TIconImage& target);

    TBitmap& Bitmap() { return *bitmap_; }
    const TBitmap& Bitmap() const { return *bitmap_; }
    // The pixels with opacity and shadow applied, or the bitmap while no effect is set.
    const TBitmap& GetEffectiveBitmap() const { return effective_ ? *effective_ : *bitmap_; }
    bool HasEffectiveBitmap() const { return effective_ != nullptr; }
    void UpdateEffects();

    // The layer record; a record of another version, negative sides or rows beyond the stream
    // raise EReadError "Invalid stream format" before anything is allocated.
    void ReadFromStream(TStream& stream);
    void WriteToStream(TStream& stream);

    uint8_t Transparency = 0;  // 0 opaque .. 255 invisible
    uint8_t ShadowOpacity = 0; // 0: no shadow
    int32_t ShadowShiftY = 0;  // hundredths of a pixel
    int32_t ShadowShiftX = 0;
    uint8_t ShadowSize = 0;    // 0..5 (larger stored values are applied as 5)
    TColor ShadowColor = 0;
    int32_t PositionX = 0;
    int32_t PositionY = 0;
    QString Name;
    int32_t Reserved = 0;
    bool Hidden = false;
    bool Changed = false;
    bool PictureLayer = false;

    // A number no other layer made in this run has (positive; copies get their own), so that an
    // undo step finds its layer wherever the layer moved. It is not stored in files.
    int32_t Id() const { return id_; }
    // A layer brought back by undo takes the number it had.
    void SetId(int32_t id) { id_ = id; }

private:
    int32_t id_;
    std::unique_ptr<TBitmap> bitmap_;
    std::unique_ptr<TBitmap> effective_;
};

// The layers of one image; index 0 is the top layer.
class TIconLayersList {
public:
    TIconLayersList();
    ~TIconLayersList();
    TIconLayersList(const TIconLayersList&) = delete;
    TIconLayersList& operator=(const TIconLayersList&) = delete;

    int Count() const { return int(layers_.size()); }
    TIconLayer* GetLayer(int i) const { return layers_[size_t(i)].get(); }
    // The layer edited while the list is shown (may lie outside the list after a deletion, until
    // it is set again).
    int Current() const { return current_; }
    void SetCurrent(int index) { current_ = index; }
    void Clear() { layers_.clear(); }
    // Cleared, then one layer made from the image.
    void Assign(const TIconImage& image);
    // Cleared, then a copy of each layer in order.
    void Assign(const TIconLayersList& source);
    // The stack rendered without background becomes the target's picture; its hot spot and
    // packed flag stay.
    void AssignTo(TIconImage& target) const;

    void Insert(int index, std::unique_ptr<TIconLayer> layer);
    void DeleteLayer(int i);
    void MoveLayer(int from, int to);
    // A copy above layer i, named with its name counted up.
    void DuplicateLayer(int i);
    // A new top layer from an image or a layer, named with the top layer's name counted up.
    void AddLayerFrom(const TIconImage& image);
    void AddLayerFrom(const TIconLayer& layer);
    // One new top layer per image of the icon, in order, the names counting on.
    void AddIconLayers(const TIcon& icon);

    // Composites the visible layers bottom-up into a 32-bit bitmap (of the top layer's size
    // when it has width 0); flattened over background unless it is ColorNone.
    void Render(TBitmap& bitmap, TColor background) const;
    // The same over rect only, with the layer at index (visible or not) standing as a solid
    // colour (pixel order with alpha).
    void RenderWithReplacement(TBitmap& bitmap, uint32_t colour, const TRect& rect, TColor background,
                               int index) const;
    // The blended pixel of the visible layers in colour order (red in byte 0); 0 for no layer.
    uint32_t PixelAt(int x, int y) const;
    // The same with colour standing for layer index, in pixel order; over background as an
    // opaque pixel unless it is ColorNone.
    uint32_t PixelAtWithReplacement(int x, int y, uint32_t colour, TColor background, int index) const;
    bool HasChangedLayers() const;

    // A layer count, then the layer records, top first. Loading drops the old layers first.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

private:
    // Composites the layers from the bottom up into target (sized already).
    void Composite(TBitmap& target, const TRect& rect, std::optional<uint32_t> colour, int index) const;
    QString TopName() const { return layers_.empty() ? QString() : layers_.front()->Name; }

    std::vector<std::unique_ptr<TIconLayer>> layers_;
    int current_ = 0;
};

// An icon with a layer stack per image; the picture class of ICPR files.
class TIconProject : public TGraphic {
public:
    // The first bytes of a project stream.
    static constexpr uint8_t Magic[4] = {0xB7, 'I', 'C', 'P'};

    TIconProject();
    ~TIconProject() override;

    QString ClassName() const override { return QStringLiteral("TIconProject"); }
    bool Empty() const override { return stacks_.empty(); }
    int Width() const override;
    int Height() const override;
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void LoadFromStream(TStream& stream) override;
    // The bytes a read-once of the file holds, else the file.
    void LoadFromFile(const QString& fileName) override;
    void SaveToStream(TStream& stream) override;
    // Another project assigns itself here; other pictures are refused.
    void Assign(const TGraphic& source) override;
    // Images deep-copied, one empty stack each.
    virtual void Assign(const TIcon& icon);
    // A paste: the icon from the clipboard, no stacks.
    virtual void Assign(const TRusClipboard& clipboard);
    // Changed stacks are flattened first, then the target becomes a copy of the icon.
    void AssignTo(TIcon& target);
    // The target becomes a copy: icon and stacks.
    virtual void AssignTo(TIconProject& target) const;

    TIcon& Icon() { return *icon_; }
    const TIcon& Icon() const { return *icon_; }
    int StackCount() const { return int(stacks_.size()); }
    TIconLayersList& Stack(int i) const { return *stacks_[size_t(i)]; }

    virtual void Clear();
    virtual void MoveImage(int from, int to);
    virtual void DeleteImage(int index);
    // The project takes the image, with a stack of one layer made from it.
    virtual void AddImage(std::unique_ptr<TIconImage> image);
    // With an empty stack; appended when index is past the stacks.
    virtual void InsertImage(int index, std::unique_ptr<TIconImage> image);
    virtual void AddBitmap(const TBitmap& colour, const TBitmap* mask, int threshold);
    void AddBitmapAndMask(const TBitmap& colour, const TBitmap* mask, int threshold) { AddBitmap(colour, mask, threshold); }
    // Every image of the icon moves here, then one stack per image.
    virtual void AddIconImages(TIcon& icon);
    // Copies of the source's stacks, then of its images.
    virtual void AppendProject(const TIconProject& source);
    // Shows the picture layer of image index (made from picture when there is none) and hides
    // the others; a non-empty name renames it.
    virtual void SetPictureLayer(int index, const TIconImage& picture, const QString& name);

    bool HasLayers() const;
    void FlattenLayers(bool all);
    bool LayersMatchImage(int index, const TIconImage& image) const;
    void EnsureLayerLists();
    void ResetLayerStacks();
    // Keeps stacks with their images across a reordering of the images.
    void SaveImageOrder();
    void ApplyImageOrder();

protected:
    // The project stream without its extension; returns the flag read (-1 for an icon or cursor
    // stream). Flags outside acceptedFlags leave the project as it was and return the flag.
    int ReadProject(TStream& stream, bool (*acceptedFlag)(int));
    // The project stream up to and without the extension.
    void WriteProject(TStream& stream, int flag) const;

    std::vector<std::unique_ptr<TIconLayersList>> stacks_;
    std::unique_ptr<TIcon> icon_;
    std::optional<std::vector<const TIconImage*>> savedOrder_;
};

// The images of a project file as stored (layers not flattened).
void LoadIconFromProjectFile(TIcon& icon, const QString& path);

} // namespace glint

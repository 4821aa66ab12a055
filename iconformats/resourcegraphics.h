#pragma once
// Resource items that understand their data: bitmaps, DIBs, icon and cursor images, and the
// icon and cursor groups that keep their directories and member images consistent.
#include "iconformats/resourcemodule.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include <memory>

namespace glint {

class TGraphicsResourceDetails : public TResourceDetails {
public:
    using TResourceDetails::TResourceDetails;
    virtual int GetHeight() const = 0;
    virtual TPixelFormat GetPixelFormat() const = 0;
    virtual int GetWidth() const = 0;
    // The data as a picture.
    virtual std::unique_ptr<TGraphic> GetImage() const = 0;
    // The data becomes the picture's saved form.
    virtual void SetImage(TGraphic& picture);
};

class TBitmapResourceDetails : public TGraphicsResourceDetails {
public:
    using TGraphicsResourceDetails::TGraphicsResourceDetails;
    static QString GetBaseType() { return QStringLiteral("2"); }
    static bool SupportsRCData(const QString&, int64_t, const uint8_t*) { return false; }
    static bool SupportsDataType(int64_t, const uint8_t*) { return false; }
    void InitNew() override;
    int GetHeight() const override;
    TPixelFormat GetPixelFormat() const override;
    int GetWidth() const override;
    std::unique_ptr<TGraphic> GetImage() const override;
    void SetImage(TGraphic& picture) override;

protected:
    // Where the information header begins in the data.
    virtual int HeaderOffset() const { return 0; }
};

class TDIBResourceDetails : public TBitmapResourceDetails {
public:
    using TBitmapResourceDetails::TBitmapResourceDetails;
    static QString GetBaseType() { return QStringLiteral("DIB"); }
    // A bitmap file header with reserved values 0 and an information header of 40, 108 or 124.
    static bool SupportsDataType(int64_t size, const uint8_t* data);
    void InitNew() override;
    std::unique_ptr<TGraphic> GetImage() const override;
    void SetImage(TGraphic& picture) override;

protected:
    int HeaderOffset() const override { return 14; }
};

class TIconCursorResourceDetails : public TGraphicsResourceDetails {
public:
    using TGraphicsResourceDetails::TGraphicsResourceDetails;
    static bool SupportsRCData(const QString&, int64_t, const uint8_t*) { return false; }
    static bool SupportsDataType(int64_t, const uint8_t*) { return false; }
    void InitNew() override;
    void BeforeDelete() override;
    // PNG images give their own size and 32 bits.
    int GetHeight() const override;
    TPixelFormat GetPixelFormat() const override;
    int GetWidth() const override;
    std::unique_ptr<TGraphic> GetImage() const override;
    void SetImage(TGraphic& picture) override;
    virtual bool IsCursor() const = 0;
    int HeaderOffset() const { return IsCursor() ? 4 : 0; }
    bool IsPng() const;
    // Bit count and planes as a directory entry gives them.
    int GetBitCount() const;
    int GetPlanes() const;
    // The colour count of a directory entry (0 above 255 or beyond 8 bits).
    int GetColourCount() const;
};

class TIconResourceDetails : public TIconCursorResourceDetails {
public:
    using TIconCursorResourceDetails::TIconCursorResourceDetails;
    static QString GetBaseType() { return QStringLiteral("3"); }
    bool IsCursor() const override { return false; }
};

class TCursorResourceDetails : public TIconCursorResourceDetails {
public:
    using TIconCursorResourceDetails::TIconCursorResourceDetails;
    static QString GetBaseType() { return QStringLiteral("1"); }
    bool IsCursor() const override { return true; }
};

class TIconCursorGroupResourceDetails : public TResourceDetails {
public:
    using TResourceDetails::TResourceDetails;
    static bool SupportsRCData(const QString&, int64_t, const uint8_t*) { return false; }
    static bool SupportsDataType(int64_t, const uint8_t*) { return false; }
    virtual bool IsCursorGroup() const = 0;
    QString MemberType() const { return IsCursorGroup() ? QStringLiteral("1") : QStringLiteral("3"); }

    void InitNew() override;
    void BeforeDelete() override;
    // The directory's count (0 for data too short to hold one).
    int GetImageCount() const;
    // Identifier of entry index.
    int GetImageId(int index) const;
    // The member image of entry index, or nullptr.
    TIconCursorResourceDetails* GetImage(int index) const;
    void AddImage(TIconCursorResourceDetails& image);
    bool ContainsImage(const TIconCursorResourceDetails& image) const;
    void RemoveImage(TIconCursorResourceDetails& image);

    bool Deleting = false;

private:
    void RemoveEntry(int index);
};

class TIconGroupResourceDetails : public TIconCursorGroupResourceDetails {
public:
    using TIconCursorGroupResourceDetails::TIconCursorGroupResourceDetails;
    static QString GetBaseType() { return QStringLiteral("14"); }
    bool IsCursorGroup() const override { return false; }
};

class TCursorGroupResourceDetails : public TIconCursorGroupResourceDetails {
public:
    using TIconCursorGroupResourceDetails::TIconCursorGroupResourceDetails;
    static QString GetBaseType() { return QStringLiteral("12"); }
    bool IsCursorGroup() const override { return true; }
};

// Registers the six classes (bitmap, DIB, icon group, cursor group, icon, cursor) and the icon
// pictures; done once at start-up, and again harmlessly.
void RegisterResourceGraphics();

} // namespace glint

#include "dialogs/model/iconfiledialogs_preview.h"

#include "foundation/filemappingstream.h"
#include "foundation/filesystem.h"
#include "foundation/binarystreams.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconproject.h"
#include "iconformats/imagebridge.h"
#include "iconformats/macwinicon.h"
#include "iconformats/modulepieces.h"
#include "platform/bitmap.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/filestamp.h"
#include "platform/heap.h"
#include "platform/bitmapgraphic.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "platform/graphic.h"
#include "appbase/model/texts.h"

#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace glint {

namespace {

constexpr int kMsgPicture = 108;
constexpr int kMsgFormats = 109;
constexpr int kMsgIcons = 110;
constexpr int kMsgCursors = 111;
constexpr int kCell = 32;

// A damaged image gives a null picture: the grid and the sheet show the rest.
QImage IconImageToImage(const TIconImage& image)
{
    TBitmap colour, mask;
    try {
        image.Render(nullptr, &colour, 0, &mask);
    } catch (...) {
        return {};
    }
    if (colour.Empty())
        return {};
    QImage out = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    if (colour.PixelFormat() != pf32bit && mask.Width() == colour.Width() && mask.Height() == colour.Height()) {
        for (int y = 0; y < out.height(); ++y) {
            const uint8_t* m = mask.ScanLine(y);
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                if ((m[x >> 3] & (0x80 >> (x & 7))) && (row[x] & 0xFFFFFF) == 0)
                    row[x] = 0;
        }
    }
    return out;
}

// The cell of a module's item: its image best for 32 x 32 at 32 bits, fitted into the cell.
QImage ModuleCell(const TIcon* icon)
{
    const TIconImage* best = icon ? icon->GetBestImage(kCell, kCell, 32) : nullptr;
    return best ? IconImageToImage(*best).scaled(kCell, kCell, Qt::KeepAspectRatio, Qt::SmoothTransformation) : QImage();
}

// The pictures the raw scan finds in a module whose groups cannot be read, made on a thread of
// their own as cells ask for them: the file is read only as far as the pictures asked for lie
// (the scan's first pass, in file order; regrouping them by directories would need the whole
// file), each picture is drawn into its cell and let go, and only where each one starts is
// kept, to read it again when its cell is drawn again. Going away stops the reading at the
// scan's next question (a step of the file or a picture made) and gives back what it held.
class TRawScanCells {
public:
    // arrived: called on the reading thread when a picture asked for can be had.
    TRawScanCells(std::shared_ptr<TModulePieces> pieces, std::function<void()> arrived)
        : pieces_(std::move(pieces)), arrived_(std::move(arrived))
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~TRawScanCells()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        ready_.clear();
        GiveBackFreeHeap();
    }
    TRawScanCells(const TRawScanCells&) = delete;
    TRawScanCells& operator=(const TRawScanCells&) = delete;

    std::optional<QImage> FetchNow(int index)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return TakeOrAsk(index);
    }
    void Shown(int first, int last)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        asked_.erase(asked_.begin(), asked_.lower_bound(first));
        asked_.erase(asked_.lower_bound(last), asked_.end());
    }
    QImage Fetch(int index)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<QImage> picture;
        made_.wait(lock, [&] { return (picture = TakeOrAsk(index)).has_value() || stop_; });
        return picture.value_or(QImage());
    }

private:
    // Under the lock: the picture when it is made, or when there is none (past the pictures the
    // whole file holds); else it is asked for.
    std::optional<QImage> TakeOrAsk(int index)
    {
        if (const auto found = ready_.find(index); found != ready_.end())
            return found->second;
        if (ended_ && size_t(index) >= starts_.size())
            return QImage();
        if (asked_.insert(index).second)
            wake_.notify_all();
        return std::nullopt;
    }

    void Run()
    {
        try {
            Read();
        } catch (...) {
            // What cannot be read shows empty cells.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ended_ = true;
                starts_.clear();
                for (const int k : asked_)
                    ready_[k] = QImage();
                asked_.clear();
            }
            made_.notify_all();
            if (arrived_)
                arrived_();
        }
    }

    void Read()
    {
        // The scan asks this thread's poll before each step it reads and after each picture.
        const TScanStopPoll poll([this] { return stop_.load(); });
        TRawScanPictures pass(*pieces_);
        for (;;) {
            int index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !asked_.empty(); });
                if (stop_)
                    return;
                index = *asked_.begin();
            }
            if (size_t(index) < starts_.size()) {
                // Found before: read again where it starts.
                Publish(index, Cell(pass.At(starts_[size_t(index)])));
                continue;
            }
            // Further on: the pictures on the way are told apart by where they start; those
            // asked for are drawn as they come, those no longer asked for (scrolled past) are
            // only stepped over. A cell asked for behind is made before reading on.
            for (bool further = true; further;) {
                int64_t at = 0;
                std::unique_ptr<TIcon> icon = pass.Next(&at);
                if (!icon) {
                    if (pass.Stopped())
                        return;
                    std::lock_guard<std::mutex> lock(mutex_);
                    ended_ = true;
                    for (const int k : asked_)
                        if (size_t(k) >= starts_.size())
                            ready_[k] = QImage();
                    asked_.clear();
                    break;
                }
                const int k = int(starts_.size());
                bool wanted;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    starts_.push_back(at);
                    wanted = asked_.count(k) > 0;
                }
                if (wanted)
                    Publish(k, Cell(std::move(icon)));
                std::lock_guard<std::mutex> lock(mutex_);
                further = !stop_ && !asked_.empty() && size_t(*asked_.begin()) >= starts_.size();
            }
            made_.notify_all();
            if (arrived_)
                arrived_();
        }
    }

    static QImage Cell(std::unique_ptr<TIcon> icon)
    {
        try {
            return ModuleCell(icon.get());
        } catch (...) {
            return {};
        }
    }

    void Publish(int index, QImage picture)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_[index] = std::move(picture);
            asked_.erase(index);
            // A grid that keeps no pictures asks again at each paint: the cells made last are
            // kept for it, those farthest from the one made let go first.
            while (ready_.size() > kKeptCells) {
                const auto first = ready_.begin(), last = std::prev(ready_.end());
                ready_.erase(index - first->first > last->first - index ? first : last);
            }
        }
        made_.notify_all();
        if (arrived_)
            arrived_();
    }

    static constexpr size_t kKeptCells = 1024;

    std::shared_ptr<TModulePieces> pieces_;
    std::function<void()> arrived_;
    std::mutex mutex_;
    std::condition_variable wake_, made_;
    std::atomic<bool> stop_{false};
    // Guarded by the mutex: the cells asked for and not made yet, the pictures made last, where
    // each picture found so far starts (written by the thread only), and whether the pass
    // reached the file's end.
    std::set<int> asked_;
    std::map<int, QImage> ready_;
    std::vector<int64_t> starts_;
    bool ended_ = false;
    std::thread thread_;
};

// A module's items, read once for the file shown, whatever cells are drawn: a PE module's groups
// one at a time over the one mapping the preview opened, else the whole library read once from it
// (a 16-bit module); the raw scan of a module whose groups cannot be read, only as far as the
// cells drawn need (TRawScanCells). A file changed since (its stamp, or found cut short) is read
// again as it is now before the next cell is drawn.
class TModuleItems : public TPreviewItems {
public:
    TModuleItems(QString path, std::shared_ptr<TModulePieces> pieces, QByteArray stamp, int count)
        : path_(std::move(path)), stamp_(std::move(stamp)), count_(count)
    {
        Take(std::move(pieces));
    }
    ~TModuleItems() override { Take(nullptr); }
    int Count() const override { return count_; }
    QImage Fetch(int index) override
    {
        if (!Prepare(index))
            return {};
        return raw_ ? raw_->Fetch(index) : Picture(index);
    }
    std::optional<QImage> FetchNow(int index) override
    {
        if (!Prepare(index))
            return QImage();
        return raw_ ? raw_->FetchNow(index) : Picture(index);
    }
    void Shown(int first, int last) override
    {
        if (raw_)
            raw_->Shown(first, last);
    }

private:
    // Whether the file can be read for item index, read again first when it changed.
    bool Prepare(int index)
    {
        try {
            if (const QByteArray now = FileStamp(path_); now != stamp_ || (pieces_ && pieces_->Shortened())) {
                // Nothing more is read from the file as it was; a file that cannot be read now
                // shows empty cells.
                stamp_ = now;
                Take(nullptr);
                Take(std::make_shared<TModulePieces>(path_, TModulePieces::TAsItIsNow{}));
            }
            if (!pieces_ || index < 0 || index >= count_)
                return false;
            if (!groups_ && !library_) {
                const TIconImage::TDeferUnpacking lazy;
                library_ = std::make_unique<TIconLibrary>();
                {
                    // The raw scan is left to the cells: it would read the whole file.
                    const TScanStopPoll none([] { return true; });
                    library_->LoadFromPieces(path_, pieces_);
                }
                if (library_->GetCount() == 0 && library_->RawScanFirst >= 0)
                    raw_ = std::make_unique<TRawScanCells>(pieces_, [this] {
                        // Told on this thread; nothing is told once the items are gone.
                        QMetaObject::invokeMethod(
                            &notifier_, [this] {
                                if (Arrived)
                                    Arrived();
                            },
                            Qt::QueuedConnection);
                    });
            }
            return true;
        } catch (...) {
            return false;
        }
    }

    QImage Picture(int index)
    {
        try {
            std::unique_ptr<TIcon> read;
            const TIcon* icon = nullptr;
            if (groups_) {
                if (index < groups_->Count())
                    read = groups_->Item(index);
                icon = read.get();
            } else {
                icon = index < library_->GetCount() ? library_->GetIcon(index) : nullptr;
            }
            return ModuleCell(icon);
        } catch (...) {
            return {};
        }
    }

    // The module's groups when they can be read one at a time; else the library is read whole
    // from the pieces at the first cell.
    void Take(std::shared_ptr<TModulePieces> pieces)
    {
        raw_.reset();
        groups_.reset();
        library_.reset();
        pieces_ = std::move(pieces);
        if (!pieces_ || !pieces_->InPieces() || pieces_->IconGroups() <= 0 ||
            GetU32LE(reinterpret_cast<const uint8_t*>(pieces_->Bytes().constData()) + 60) > 0xFFFF)
            return;
        try {
            auto groups = std::make_unique<TModuleGroups>(pieces_);
            if (groups->Count() > 0)
                groups_ = std::move(groups);
        } catch (const Exception&) {
        }
    }

    QString path_;
    QByteArray stamp_;
    int count_;
    std::shared_ptr<TModulePieces> pieces_;
    std::unique_ptr<TModuleGroups> groups_;
    std::unique_ptr<TIconLibrary> library_;
    // Lives on the thread that made the items: what the reading thread tells goes through it.
    QObject notifier_;
    std::unique_ptr<TRawScanCells> raw_;
};

// Items held whole in memory (modules read by the library reader, resource files, cursor
// libraries).
class TListItems : public TPreviewItems {
public:
    explicit TListItems(std::vector<QImage> pictures) : pictures_(std::move(pictures)) {}
    int Count() const override { return int(pictures_.size()); }
    QImage Fetch(int index) override
    {
        return index >= 0 && index < Count() ? pictures_[size_t(index)] : QImage();
    }

private:
    std::vector<QImage> pictures_;
};

std::unique_ptr<TPreviewItems> ItemsOfList(const TIconList& list, bool firstImage, int screenDepth)
{
    std::vector<QImage> pictures;
    pictures.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const TIcon* icon = list.GetIcon(i);
        if (!icon || icon->Images().Count() == 0) {
            pictures.emplace_back();
            continue;
        }
        if (firstImage) {
            pictures.push_back(IconImageToImage(*icon->Images().Get(0)));
        } else {
            // Cursors: the monochrome image of the screen-depth size, as the system shows them.
            const TIconImage* best = icon->GetBestImage(screenDepth, screenDepth, 1);
            pictures.push_back(best ? IconImageToImage(*best) : QImage());
        }
    }
    return std::make_unique<TListItems>(std::move(pictures));
}

QString DepthWord(TPixelFormat format)
{
    static const char* const names[] = {"Device", "2", "16", "256", "15bpp", "16k", "16M", "32bpp", "Custom"};
    return QLatin1String(names[std::clamp(int(format), 0, 8)]);
}

// Loads a picture file through the registry: the picture class it names for the extension, else
// the image loader, else the reader of the entry the file's head gave, where no picture class
// reads the extension. False when nothing usable was read.
bool LoadPicture(const QString& path, TFilePreview& preview, TColor panel, const TFileFormat* format)
{
    const QString ext = QFileInfo(path).suffix();
    int bits = 0;
    bool bitmapPicture = false;
    auto picture = std::make_unique<TBitmap>();
    bool named = false;
    try {
        std::unique_ptr<TGraphic> graphic = PictureClassForExtension(ext);
        named = graphic != nullptr;
        bool loaded = false;
        if (graphic) {
            graphic->LoadFromFile(path);
            // Bitmap pictures (the BMP class among them) tell their depth.
            if (auto* b = dynamic_cast<TBitmapGraphic*>(graphic.get())) {
                bitmapPicture = true;
                bits = b->Bitmap().BitsPerPixel();
            } else if (auto* f = dynamic_cast<TBitmapFix32*>(graphic.get())) {
                bitmapPicture = true;
                bits = f->Bitmap().BitsPerPixel();
            }
            loaded = GraphicToBitmap(*graphic, *picture) && !picture->Empty();
        }
        if (!loaded) {
            TBitmapFix32 fix;
            LoadImageFileToBitmap(path, fix);
            picture->Assign(fix.Bitmap());
        }
    } catch (...) {
        picture->Clear();
    }
    if (picture->Empty() && format && format->ReadPicture && !named) {
        try {
            TBitmap mask;
            format->ReadPicture(path, 80, false, *picture, mask);
        } catch (...) {
            return false;
        }
    }
    if (picture->Empty())
        return false;
    preview.Label = PictureDescription(ext, picture->Width(), picture->Height(), bits, bitmapPicture);
    const TFileFormat* byName = FileFormatOfExtension(ext);
    preview.PictureIsMetafile = byName && byName->Vector;
    if (picture->PixelFormat() == pf32bit) {
        auto flat = std::make_unique<TBitmap>(picture->Width(), picture->Height(), pf24bit);
        DrawBitmap32OnColor(*picture, *flat, panel);
        picture = std::move(flat);
    }
    preview.Picture = std::move(picture);
    preview.ButtonEnabled = true;
    return true;
}

void IconPreview(TFilePreview& preview, const QString& typeWord, const TPreviewContext& context, bool mac)
{
    const TIcon& icon = *preview.Icon;
    const int count = icon.Images().Count();
    if (count == 1)
        preview.Label = typeWord + QLatin1Char(' ') + icon.Images().Get(0)->GetShortDescription();
    else
        preview.Label = typeWord + FormatText(MsgText(kMsgFormats), {int64_t(count)});
    if (count == 0)
        return;
    TBitmapFix32 picture;
    if (mac)
        DrawBestImageToPicture(picture, icon, 128, 128, 32, context.PanelColor);
    else
        DrawBestImageToPicture(picture, icon, context.IconWidth, context.IconHeight, context.ScreenDepth,
                               context.PanelColor);
    if (picture.Bitmap().Empty())
        return;
    preview.Picture = std::make_unique<TBitmap>();
    preview.Picture->Assign(picture.Bitmap());
    preview.ButtonEnabled = true;
}

} // namespace

// ---- Icon collections -----------------------------------------------------------------------

TCollectionReader::TCollectionReader(std::unique_ptr<TStream> stream) : stream_(std::move(stream))
{
    try {
        const int64_t size = stream_->Size();
        if (size < HeaderSize)
            return;
        stream_->SetPosition(0);
        const QByteArray magic = stream_->ReadBytes(4);
        const int32_t version = stream_->ReadI32LE();
        const QByteArray kind = stream_->ReadBytes(4);
        const int32_t count = stream_->ReadI32LE();
        if (magic != "ICC0" || version != 1 || kind != "ICON" || count < 0)
            return;
        // One entry per item is kept by the grid: no more items than the bytes can hold.
        count_ = int(std::min<int64_t>(count, (size - HeaderSize) / MinItemSize));
        readable_ = count_;
    } catch (...) {
        count_ = 0;
    }
}

TCollectionReader::~TCollectionReader() = default;

bool TCollectionReader::Restart()
{
    lastRead_ = -1;
    stream_->SetPosition(HeaderSize);
    return true;
}

namespace {
// An image record whose data runs past the end marks the end of what can be read.
bool RecordFits(TStream& stream)
{
    const int64_t start = stream.Position();
    bool fits = true;
    if (stream.ReadU8() != 0) {
        const QByteArray entry = stream.ReadBytes(12);
        const uint32_t bytes = uint8_t(entry[8]) | uint8_t(entry[9]) << 8 | uint8_t(entry[10]) << 16 |
                               uint32_t(uint8_t(entry[11])) << 24;
        fits = int64_t(bytes) <= stream.Remaining();
    }
    stream.SetPosition(start);
    return fits;
}
} // namespace

bool TCollectionReader::ParseItem(bool keep, QString* name, TIcon* icon)
{
    const QString itemName = ReadCompactString(*stream_);
    const int32_t images = stream_->ReadI32LE();
    // Each image record takes at least one byte.
    if (images < 0 || images > stream_->Remaining())
        return false;
    for (int32_t k = 0; k < images; ++k) {
        if (!RecordFits(*stream_))
            return false;
        if (keep) {
            auto image = std::make_unique<TIconImage>();
            image->ReadFromStream(*stream_);
            // A header with nonsense sides or depth is refused, as the icon file reader does.
            if (image->HasData() && image->HeaderFits() && icon)
                icon->Images().Add(std::move(image));
        } else {
            TIconImage::SkipIconImageRecord(*stream_);
        }
    }
    stream_->ReadI32LE();
    stream_->ReadI32LE();
    ++parsed_;
    if (name)
        *name = itemName;
    return true;
}

bool TCollectionReader::ReadItem(int index, QString& name, TIcon& icon)
{
    icon.Images().Clear();
    if (index < 0 || index >= readable_)
        return false;
    try {
        if (lastRead_ < 0 || index <= lastRead_)
            Restart();
        else
            stream_->SetPosition(afterLast_);
        for (int i = lastRead_ + 1; i < index; ++i) {
            if (!ParseItem(false, nullptr, nullptr)) {
                readable_ = i;
                lastRead_ = -1;
                return false;
            }
            lastRead_ = i;
            afterLast_ = stream_->Position();
        }
        if (!ParseItem(true, &name, &icon)) {
            readable_ = index;
            lastRead_ = -1;
            icon.Images().Clear();
            return false;
        }
        lastRead_ = index;
        afterLast_ = stream_->Position();
        return true;
    } catch (...) {
        // The file ends or lies here: later items stay empty.
        readable_ = std::min(readable_, index);
        lastRead_ = -1;
        icon.Images().Clear();
        return false;
    }
}

QImage TCollectionReader::Fetch(int index)
{
    QString name;
    TIcon icon;
    if (!ReadItem(index, name, icon))
        return {};
    return IconCellPicture(icon);
}

QImage IconCellPicture(const TIcon& icon)
{
    const TIconImage* best = icon.GetBestImage(kCell, kCell, 32);
    if (!best)
        return {};
    QImage picture = IconImageToImage(*best);
    if (picture.isNull())
        return {};
    if (picture.width() > kCell || picture.height() > kCell)
        picture = picture.scaled(kCell, kCell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// ---- The preview of a file ------------------------------------------------------------------

TFilePreview::TFilePreview() = default;
TFilePreview::~TFilePreview() = default;
TFilePreview::TFilePreview(TFilePreview&&) noexcept = default;
TFilePreview& TFilePreview::operator=(TFilePreview&&) noexcept = default;

QString PictureDescription(const QString& extension, int width, int height, int bitsPerPixel, bool bitmapPicture)
{
    const TFileFormat* format = FileFormatOfExtension(extension);
    const QString word = format && !format->Tag.isEmpty() ? format->Tag : QStringLiteral("Picture");
    const QString depth = format && !format->TagDepth.isEmpty() ? format->TagDepth
                          : bitmapPicture ? QLatin1Char('x') + DepthWord(BitsToPixelFormat(bitsPerPixel))
                                          : QString();
    return word + QLatin1Char(' ') + QString::number(width) + QLatin1Char('x') + QString::number(height) + depth;
}

void MakeFilePreview(const QString& path, const TPreviewContext& context, TFilePreview& preview)
{
    preview = TFilePreview();
    preview.Label = MsgText(kMsgPicture);
    const QFileInfo info(path);
    if (GetFileLength(path) <= 4 || !info.isReadable())
        return;
    // The file is opened once: its kind is read from its head and its reader takes the same open.
    std::optional<TFileMappingStream::TReadOnce> once;
    if (!TFileMappingStream::TReadOnce::Lives(path))
        once.emplace(path, LargestEditorFile);
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    preview.Kind = kind;
    preview.SubKind = sub;
    const bool cursorDialog = context.Dialog == TPreviewDialog::Cursor;

    auto iconFromReader = [&](auto&& read, const QString& word, bool mac) {
        preview.Icon = std::make_unique<TIcon>();
        read(*preview.Icon);
        IconPreview(preview, word, context, mac);
    };
    // Formats holding many items show them as a list: modules as the library opening makes of
    // them, collections item by item as read, the others' items read whole.
    const TFileFormat* format = FileFormatOfKind(kind);
    if (format && format->Role == TFileRole::Module && format->ReadItems) {
        if (cursorDialog) {
            TCursorLibrary library;
            try {
                format->ReadItems(path, nullptr, &library, false);
            } catch (...) {
                library.Cursors.Clear();
            }
            preview.Items = ItemsOfList(library.Cursors, false, context.ScreenDepth);
            preview.Label = FormatText(MsgText(kMsgCursors), {int64_t(preview.Items->Count())});
        } else {
            // The pieces take the open the kind was read from: the file is opened once.
            const QByteArray stamp = FileStamp(path);
            std::shared_ptr<TModulePieces> pieces;
            int groups = 0;
            try {
                pieces = std::make_shared<TModulePieces>(path);
                const QByteArray& bytes = pieces->Bytes();
                if (pieces->InPieces() && pieces->IconGroups() > 0) {
                    groups = pieces->IconGroups();
                } else {
                    bool useLoader = false, hasGroups = false;
                    groups = CountModuleIconGroups(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                   size_t(bytes.size()), useLoader, hasGroups);
                }
            } catch (const Exception&) {
                groups = 0;
            }
            if (groups > 0) {
                preview.Items = std::make_unique<TModuleItems>(path, std::move(pieces), stamp, groups);
            } else {
                TIconLibrary library;
                try {
                    format->ReadItems(path, &library, nullptr, false);
                } catch (...) {
                }
                std::vector<QImage> pictures;
                for (int i = 0; i < library.GetCount(); ++i)
                    pictures.push_back(IconCellPicture(*library.GetIcon(i)));
                preview.Items = std::make_unique<TListItems>(std::move(pictures));
            }
            preview.Label = FormatText(MsgText(kMsgIcons), {int64_t(preview.Items->Count())});
        }
        return;
    }
    if (format && format->ImportItems) {
        auto stream = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyNone);
        preview.Items = std::make_unique<TCollectionReader>(std::move(stream));
        const int count = preview.Items->Count();
        preview.Label = cursorDialog ? QStringLiteral("Items: %1").arg(count)
                                     : FormatText(MsgText(kMsgIcons), {int64_t(count)});
        return;
    }
    if (format && format->ReadItems) {
        std::unique_ptr<TPreviewItems> items;
        try {
            if (cursorDialog) {
                TCursorLibrary library;
                format->ReadItems(path, nullptr, &library, false);
                items = ItemsOfList(library.Cursors, true, context.ScreenDepth);
            } else {
                TIconLibrary library;
                format->ReadItems(path, &library, nullptr, false);
                items = ItemsOfList(library.Icons, true, context.ScreenDepth);
            }
        } catch (...) {
            items = std::make_unique<TListItems>(std::vector<QImage>());
        }
        preview.Items = std::move(items);
        preview.Label = FormatText(MsgText(cursorDialog ? kMsgCursors : kMsgIcons), {int64_t(preview.Items->Count())});
        return;
    }
    // Formats with icons of their own show their images; the cursor dialog shows only icon and
    // cursor files so. Animations play through their picture class.
    const bool iconFile = format && format->Role == TFileRole::IconFile;
    if (format && format->ReadIcon && format->Role != TFileRole::Animation && (iconFile || !cursorDialog)) {
        const QString word = !iconFile ? format->Tag
                             : sub == 1 ? QStringLiteral("ICO")
                             : sub == 2 ? QStringLiteral("CUR")
                                        : QString();
        iconFromReader([&](TIcon& icon) { format->ReadIcon(path, icon, 0); }, word, kind == fkMacIcon);
        if (kind == fkProject)
            preview.SubKind = 1;
    } else {
        LoadPicture(path, preview, context.PanelColor, format);
    }
    if (!preview.Picture && !preview.Items) {
        preview.Label = MsgText(kMsgPicture);
        preview.ButtonEnabled = false;
    }
}

// ---- Pictures -------------------------------------------------------------------------------

void BuildImageSheet(const TIcon& icon, TColor background, TBitmap& sheet)
{
    const int count = icon.Images().Count();
    sheet.Clear();
    sheet.SetPixelFormat(pf24bit);
    if (count == 0)
        return;
    int widest = 0, tallest = 0;
    int64_t sumW = 0, sumH = 0;
    for (int i = 0; i < count; ++i) {
        const TIconImage* s = icon.Images().Get(i);
        widest = std::max(widest, s->GetWidth());
        tallest = std::max(tallest, s->GetHeight());
        sumW += s->GetWidth();
        sumH += s->GetHeight();
    }
    const bool sideBySide = widest < 2 * tallest;
    const int64_t along = (sideBySide ? sumW : sumH) + 2 * count - 1;
    if (along > TBitmap::MaxSide)
        return;
    if (sideBySide)
        sheet.SetSize(int(along), tallest);
    else
        sheet.SetSize(widest, int(along));
    TCanvas& canvas = sheet.Canvas();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = background;
    canvas.FillRect(TRect{0, 0, sheet.Width(), sheet.Height()});
    int at = 0;
    for (int i = 0; i < count; ++i) {
        const TIconImage& s = *icon.Images().Get(i);
        const int x = sideBySide ? at : (widest - s.GetWidth()) / 2;
        const int y = sideBySide ? (tallest - s.GetHeight()) / 2 : at;
        try {
            DrawIconImage(canvas, x, y, background, s);
        } catch (...) {
            // A damaged image leaves its place empty; the others are drawn.
        }
        at += (sideBySide ? s.GetWidth() : s.GetHeight()) + 2;
    }
}

void FitPreviewPicture(const TBitmap& picture, int boxWidth, int boxHeight, int filter, TColor background,
                       TFileKind kind, TBitmap& shown)
{
    const bool larger = picture.Width() > boxWidth || picture.Height() > boxHeight;
    if (filter == 0 || !larger || kind == fkAnimatedCursor || kind == fkGif || boxWidth <= 0 || boxHeight <= 0) {
        shown.Assign(picture);
        if (shown.PixelFormat() == pf4bit)
            shown.SetPixelFormat(pf24bit);
        return;
    }
    TBitmap flat(picture.Width(), picture.Height(), pf24bit);
    if (picture.PixelFormat() == pf32bit) {
        DrawBitmap32OnColor(picture, flat, background);
    } else {
        flat.Canvas().Brush.Color = background;
        flat.Canvas().FillRect(TRect{0, 0, flat.Width(), flat.Height()});
        flat.Canvas().Draw(0, 0, picture);
    }
    shown.Clear();
    shown.SetPixelFormat(pf24bit);
    shown.SetSize(boxWidth, boxHeight);
    StretchBitmap24Filtered(flat, shown, filter);
}

bool IsIgnoredFileType(const QString& path)
{
    static const char* const ignored[] = {"swp", "txt", "doc", "xls", "ini", "dat", "da0", "lnk"};
    const QString name = ExtractFileName(path);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1).toLower();
    return std::any_of(std::begin(ignored), std::end(ignored), [&](const char* e) { return ext == QLatin1String(e); });
}

} // namespace glint

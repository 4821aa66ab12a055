/*
 * Picks a class for each resource's bytes, holds those bytes in a stream, and looks items up
 * inside a module. Classes enter one shared registry, and their order there decides which is asked
 * first. Bytes read from storage go through CreateResourceDetails, which falls back to the plain
 * class, while new items are made blank, given their type and an empty stream, and filled by
 * InitNew. Look-ups walk the module through its virtual accessors unless a live TLookupIndex has
 * filled the hash tables. Byte sharing and the look-up counter are kept per thread; the registry
 * is common to all threads and has no lock.
 */
#include "iconformats/resourcemodule.h"
#include "platform/sharedbytes.h"
#include <QFile>
#include <algorithm>
#include <vector>

namespace glint {

namespace {

// A local static is built on the first call, so classes can register during static initialisation
// whatever the order of the source files.
std::vector<const TResourceDetailsClass*>& Registry() {
    static std::vector<const TResourceDetailsClass*> registry;
    return registry;
}

// Accepts ASCII digits only, where QChar::isDigit would also take digits of other scripts.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A result of -1 marks a text, which sorts before every number. Two numbers compare by value, so
// "9" comes before "10", and "7" and "007" compare equal.
int CompareNames(const QString& a, const QString& b) {
    const int na = ResourceNameToInt(a), nb = ResourceNameToInt(b);
    if (na == -1 && nb == -1) return a.compare(b, Qt::CaseInsensitive);
    if (na == -1) return -1;
    if (nb == -1) return 1;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

} // namespace

const TResourceDetailsClass& TResourceDetails::Class() { return ResourceDetailsClassOf<TResourceDetails>(); }

namespace {

// Head of a chain of live shares on this thread, linked through outer_ from the innermost
// outwards.
thread_local TResourceDetails::TShareData* shareData = nullptr;

} // namespace

// Only a reference to the byte array is kept, so the array must outlive this object. outer_ takes
// the old head before the body replaces it.
TResourceDetails::TShareData::TShareData(const QByteArray& bytes) : bytes_(bytes), outer_(shareData) {
    shareData = this;
}

// Restoring the saved head is right only when shares end in the reverse order of their making, as
// scoped locals do.
TResourceDetails::TShareData::~TShareData() { shareData = outer_; }

QByteArray TResourceDetails::TShareData::Shared(const uint8_t* data, int64_t size) {
    // The nearest enclosing share that holds the whole range wins. The pointer difference gives
    // the offset: data starting 64 bytes into the array is shared from offset 64.
    for (const TShareData* share = shareData; share; share = share->outer_)
        if (BytesInside(data, size, share->bytes_))
            return SharedBytes(share->bytes_, reinterpret_cast<const char*>(data) - share->bytes_.constData(), size);
    return {};
}

TResourceDetails::TResourceDetails(TResourceModule* owner, int language, const QString& name, const QString& type,
                                   int64_t size, const uint8_t* data)
    : ResourceLanguage(language), owner_(owner), data_(std::make_unique<TMemoryStream>()), name_(name), type_(type) {
    // Without bytes the item still has a stream, an empty one, so Data() can be called on it.
    if (size <= 0 || !data) return;
    if (QByteArray shared = TShareData::Shared(data, size); !shared.isNull()) {
        *data_ = TMemoryStream(std::move(shared));
        return;
    }
    // No live share covers the bytes, so the item takes its own copy and rewinds it for the first
    // reader.
    data_->WriteBuffer(data, size);
    data_->SetPosition(0);
}

TResourceDetails::~TResourceDetails() = default;

void TResourceDetails::SetResourceName(const QString& name) {
    name_ = name;
    Dirty = true;
}

// The stream must not be the item's own data, because Clear runs before anything is copied. Dirty
// stays as it was, unlike in SetResourceName.
void TResourceDetails::ChangeData(TStream& stream) {
    data_->Clear();
    stream.SetPosition(0);
    data_->CopyFrom(stream, stream.Size());
    data_->SetPosition(0);
}

std::unique_ptr<TResourceDetails> TResourceDetails::CreateResourceDetails(TResourceModule* owner, int language,
                                                                          const QString& name, const QString& type,
                                                                          int64_t size, const uint8_t* data) {
    std::unique_ptr<TResourceDetails> item;
    // A class whose answer or constructor fails is passed over, as is the rest of that step.
    try {
        // First step, for numeric types: the first class registered for exactly this type is
        // taken, and for "10" it must also accept the name and data. A type such as "DIB" starts
        // with a letter and goes straight to the second step.
        if (!type.isEmpty() && IsDigit(type[0]))
            for (const TResourceDetailsClass* cls : Registry()) {
                if (cls->GetBaseType() != type) continue;
                if (type == QLatin1String("10") && !cls->SupportsRCData(name, size, data)) continue;
                item = cls->Create(owner, language, name, type, size, data);
                break;
            }
    } catch (const Exception&) {
        item.reset();
    }
    // Second step: classes are asked in registration order whether they recognise the data,
    // whatever the type text says.
    if (!item) try {
            for (const TResourceDetailsClass* cls : Registry())
                if (cls->SupportsDataType(size, data)) {
                    item = cls->Create(owner, language, name, type, size, data);
                    break;
                }
        } catch (const Exception&) {
            item.reset();
        }
    // The plain class takes any type and data, so the result is never null.
    if (!item) item = std::make_unique<TResourceDetails>(owner, language, name, type, size, data);
    return item;
}

namespace {

std::unique_ptr<TResourceDetails> MakeBlank(const TResourceDetailsClass& cls, TResourceModule* owner, int language,
                                            const QString& name) {
    std::unique_ptr<TResourceDetails> item = cls.Make();
    item->ResourceLanguage = language;
    // The name is set while the item has no owner yet, so an override of SetResourceName finds
    // none here. It also sets Dirty, which is why the flag is cleared afterwards.
    item->SetResourceName(name);
    item->Dirty = false;
    item->SetOwner(owner);
    item->NameIsText = false;
    return item;
}

} // namespace

std::unique_ptr<TResourceDetails> TResourceDetails::CreateNewFree(const TResourceDetailsClass& cls, int language,
                                                                  const QString& name) {
    std::unique_ptr<TResourceDetails> item = MakeBlank(cls, nullptr, language, name);
    // Make builds the item with an empty type, so the type must be filled in before InitNew runs.
    item->type_ = cls.GetBaseType();
    item->data_ = std::make_unique<TMemoryStream>();
    item->InitNew();
    return item;
}

// The item joins its module before InitNew runs: a new group adds its default image to it.
TResourceDetails* TResourceDetails::CreateNew(const TResourceDetailsClass& cls, TResourceModule* owner, int language,
                                              const QString& name) {
    if (!owner) throw EInvalidOperation(QStringLiteral("A new resource needs its module"));
    std::unique_ptr<TResourceDetails> item = MakeBlank(cls, owner, language, name);
    item->type_ = cls.GetBaseType();
    item->data_ = std::make_unique<TMemoryStream>();
    TResourceDetails* raw = item.get();
    // Ownership passes to the module here. On a negative index the item may already be gone, so
    // raw must not be touched and InitNew is not reached.
    if (owner->AddResource(std::move(item)) < 0) return nullptr;
    raw->InitNew();
    return raw;
}

TResourceDetails* TResourceDetails::CreateNewAt(const TResourceDetailsClass& cls, TResourceModule* owner,
                                                int language, const QString& name, int index) {
    if (!owner) throw EInvalidOperation(QStringLiteral("A new resource needs its module"));
    std::unique_ptr<TResourceDetails> item = MakeBlank(cls, owner, language, name);
    item->type_ = cls.GetBaseType();
    item->data_ = std::make_unique<TMemoryStream>();
    TResourceDetails* raw = item.get();
    // InsertResource returns nothing, so growth of the count is the sign that the item was kept: a
    // count still at 5 after the call gives nullptr.
    const int before = owner->GetResourceCount();
    owner->InsertResource(index, std::move(item));
    if (owner->GetResourceCount() <= before) return nullptr;
    raw->InitNew();
    return raw;
}

void TResourceModule::DeleteResource(int index) {
    Dirty = true;
    if (TResourceDetails* item = GetResourceDetails(index)) item->BeforeDelete();
}

// These defaults keep nothing: the item passed in is destroyed with the parameter, and CreateNew
// and CreateNewAt then return nullptr.
void TResourceModule::InsertResource(int, std::unique_ptr<TResourceDetails>) {}
int TResourceModule::AddResource(std::unique_ptr<TResourceDetails>) { return -1; }
bool TResourceModule::MoveResource(int, int) { return true; }

void TResourceModule::SaveToStream(TStream&) { throw Exception(QStringLiteral("Module doesn't support streaming")); }
void TResourceModule::LoadFromStream(TStream&) { throw Exception(QStringLiteral("Module doesn't support streaming")); }

// The order matters: if SaveToStream throws, neither Commit nor ClearDirty runs, and the module
// still counts as changed.
void TResourceModule::SaveToFile(const QString& path) {
    TSaveFileStream file(path);
    SaveToStream(file);
    file.Commit();
    ClearDirty();
}

void TResourceModule::LoadFromFile(const QString& path) {
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    LoadFromStream(stream);
}

namespace {

std::pair<QString, QString> LookupKey(const QString& type, const QString& name) { return {type, name}; }

thread_local uint64_t t_itemsLookedAt = 0;

// The number a name is, -1 for a name of other characters or beyond the integers.
int NameNumber(const TResourceDetails& item) {
    try {
        return ResourceNameToInt(item.ResourceName());
    } catch (const EConvertError&) {
        return -1;
    }
}

} // namespace

TResourceModule::TLookupIndex::TLookupIndex(const TResourceModule& module) : module_(module) {
    // Only the first of several live indexes fills the tables; later ones share them, including
    // their view of the items at that earlier moment.
    if (module_.indexUsers_++ > 0) return;
    module_.index_.reserve(module_.GetResourceCount());
    for (int i = 0; i < module_.GetResourceCount(); ++i)
        if (TResourceDetails* item = module_.GetResourceDetails(i)) {
            // The first of a type and name is found, as the walk without the index finds it.
            TResourceDetails*& slot = module_.index_[LookupKey(item->ResourceType(), item->ResourceName())];
            if (!slot) slot = item;
            // Numbers get a table of their own because names differ in spelling: "007" and "7" are
            // two keys in index_ but one number here, and the earlier item keeps it.
            if (const int number = NameNumber(*item); number >= 0) {
                TResourceDetails*& first = module_.numbered_[{item->ResourceType(), number}];
                if (!first) first = item;
            }
        }
}

TResourceModule::TLookupIndex::~TLookupIndex() {
    // The tables last until the final user goes, so an inner index ending early doesn't take them
    // from an outer one.
    if (--module_.indexUsers_ == 0) {
        module_.index_.clear();
        module_.numbered_.clear();
    }
}

TResourceDetails* TResourceModule::FindResource(const QString& type, const QString& name) const {
    if (indexUsers_ > 0) {
        ++t_itemsLookedAt;
        // A miss in the index is final and no walk follows, so items added since it was made are
        // not found.
        return index_.value(LookupKey(type, name), nullptr);
    }
    for (int i = 0; i < GetResourceCount(); ++i) {
        ++t_itemsLookedAt;
        TResourceDetails* item = GetResourceDetails(i);
        if (item && item->ResourceType() == type && item->ResourceName() == name) return item;
    }
    return nullptr;
}

TResourceDetails* TResourceModule::FindNumberedResource(const QString& type, int number) const {
    // NameNumber gives -1 for text names, so without this check a search for -1 would match the
    // first such item in the walk.
    if (number < 0) return nullptr;
    if (indexUsers_ > 0) {
        ++t_itemsLookedAt;
        return numbered_.value({type, number}, nullptr);
    }
    for (int i = 0; i < GetResourceCount(); ++i) {
        ++t_itemsLookedAt;
        TResourceDetails* item = GetResourceDetails(i);
        if (item && item->ResourceType() == type && NameNumber(*item) == number) return item;
    }
    return nullptr;
}

uint64_t TResourceModule::ItemsLookedAt() { return t_itemsLookedAt; }

QString TResourceModule::GetUniqueResourceName(const QString& type) const {
    // Held in 64 bits so that adding one to 2147483647 can't overflow. Names "3", "LOGO" and "7"
    // give "8"; texts count as -1 and never raise the value.
    int64_t highest = 0;
    for (int i = 0; i < GetResourceCount(); ++i) {
        const TResourceDetails* item = GetResourceDetails(i);
        if (!item || item->ResourceType() != type) continue;
        const int n = ResourceNameToInt(item->ResourceName());
        if (n > highest) highest = n;
    }
    return QString::number(highest + 1);
}

void TResourceModule::ClearDirty() {
    Dirty = false;
    for (int i = 0; i < GetResourceCount(); ++i)
        if (TResourceDetails* item = GetResourceDetails(i)) item->Dirty = false;
}

// The address is stored, so the object must live as long as its registration; the static inside
// ResourceDetailsClassOf does.
void RegisterResourceDetails(const TResourceDetailsClass& cls) { Registry().push_back(&cls); }

void UnregisterResourceDetails(const TResourceDetailsClass& cls) {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), &cls), r.end());
}

int ResourceNameToInt(const QString& text) {
    if (text.isEmpty()) return -1;
    // Checking each character first matters because toInt would also accept signs and surrounding
    // spaces. So "-5" gives -1 as a text, "007" gives 7, and "2147483648" passes this loop but
    // raises the error below.
    for (QChar c : text)
        if (!IsDigit(c)) return -1;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Names count only when the types are equal. Type "3" sorts before "14" by value, and "DIB" before
// both as a text.
int CompareResourceDetails(const TResourceDetails& a, const TResourceDetails& b) {
    const int byType = CompareNames(a.ResourceType(), b.ResourceType());
    return byType != 0 ? byType : CompareNames(a.ResourceName(), b.ResourceName());
}

} // namespace glint

#pragma once
// Windows resources: one resource (TResourceDetails) and a container of them (TResourceModule).
// Subclasses of TResourceDetails that interpret particular resource types register themselves;
// containers make every item they read through CreateResourceDetails, which picks the subclass.
#include "platform/exception.h"
#include "platform/streams.h"
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace glint {

class TResourceModule;
class TResourceDetails;

// The class operations of a TResourceDetails subclass: what the registry keeps per class.
struct TResourceDetailsClass {
    // The resource type this class serves ("0" for the plain class).
    QString (*GetBaseType)();
    // Whether raw data (type "10") holds this class's kind of data.
    bool (*SupportsRCData)(const QString& name, int64_t size, const uint8_t* data);
    // Whether data of any type belongs to this class.
    bool (*SupportsDataType)(int64_t size, const uint8_t* data);
    // The class's constructor: a new item holding a copy of the data.
    std::unique_ptr<TResourceDetails> (*Create)(TResourceModule* owner, int language, const QString& name,
                                                const QString& type, int64_t size, const uint8_t* data);
    // The class's constructor for a new, default-filled item (CreateNew / CreateNewAt).
    std::unique_ptr<TResourceDetails> (*Make)();
};

class TResourceDetails {
public:
    TResourceDetails(TResourceModule* owner, int language, const QString& name, const QString& type,
                     int64_t size, const uint8_t* data);
    virtual ~TResourceDetails();
    TResourceDetails(const TResourceDetails&) = delete;
    TResourceDetails& operator=(const TResourceDetails&) = delete;

    // The class operations of the plain class.
    static QString GetBaseType() { return QStringLiteral("0"); }
    static bool SupportsRCData(const QString&, int64_t, const uint8_t*) { return false; }
    static bool SupportsDataType(int64_t, const uint8_t*) { return false; }
    static const TResourceDetailsClass& Class();

    // The item of the fitting registered class (see the .cpp); not added to owner.
    static std::unique_ptr<TResourceDetails> CreateResourceDetails(TResourceModule* owner, int language,
                                                                   const QString& name, const QString& type,
                                                                   int64_t size, const uint8_t* data);
    // A new item of the class, its type the class's base type, filled by InitNew; appended to
    // (CreateNew) or inserted into (CreateNewAt) the owner, which then holds it. Returns the item,
    // or nullptr when the module kept none.
    static TResourceDetails* CreateNew(const TResourceDetailsClass& cls, TResourceModule* owner, int language,
                                       const QString& name);
    static TResourceDetails* CreateNewAt(const TResourceDetailsClass& cls, TResourceModule* owner, int language,
                                         const QString& name, int index);
    // Without an owner the caller takes the new item.
    static std::unique_ptr<TResourceDetails> CreateNewFree(const TResourceDetailsClass& cls, int language,
                                                           const QString& name);

    // While one lives on the thread, items made from data inside its bytes share those bytes
    // (SharedBytes) instead of copying them: for readers that keep what they read from a file's
    // bytes held in memory or mapped anyway.
    class TShareData {
    public:
        explicit TShareData(const QByteArray& bytes);
        ~TShareData();
        TShareData(const TShareData&) = delete;
        TShareData& operator=(const TShareData&) = delete;

        // The size bytes at data shared from the innermost live one on the thread whose bytes
        // hold them; null when none does.
        static QByteArray Shared(const uint8_t* data, int64_t size);

    private:
        const QByteArray& bytes_;
        TShareData* outer_;
    };

    virtual void InitNew() {}
    virtual void SetResourceName(const QString& name);
    virtual void BeforeDelete() {}
    // The data becomes a copy of the whole stream (from its start).
    virtual void ChangeData(TStream& stream);

    TResourceModule* Owner() const { return owner_; }
    void SetOwner(TResourceModule* owner) { owner_ = owner; }
    TMemoryStream& Data() { return *data_; }
    const TMemoryStream& Data() const { return *data_; }
    const QString& ResourceName() const { return name_; }
    const QString& ResourceType() const { return type_; }

    uint32_t CodePage = 0;
    int32_t ResourceLanguage = 0;
    bool NameIsText = false;
    uint16_t MemoryFlags = 0;
    int32_t DataVersion = 0;
    int32_t Version = 0;
    int32_t Characteristics = 0;
    bool Dirty = false;

protected:

    TResourceModule* owner_ = nullptr;
    std::unique_ptr<TMemoryStream> data_;
    QString name_;
    QString type_;
};

class TResourceModule {
public:
    virtual ~TResourceModule() = default;

    virtual int GetResourceCount() const = 0;
    virtual TResourceDetails* GetResourceDetails(int index) const = 0;
    // Sets the dirty flag and tells the item; subclasses then remove and free it.
    virtual void DeleteResource(int index);
    virtual void InsertResource(int index, std::unique_ptr<TResourceDetails> details);
    // The new index, -1 when the module keeps no items of its own.
    virtual int AddResource(std::unique_ptr<TResourceDetails> details);
    virtual int IndexOfResource(const TResourceDetails* details) const = 0;
    virtual bool MoveResource(int from, int to);
    // Raise "Module doesn't support streaming" unless a container overrides them.
    virtual void SaveToStream(TStream& stream);
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToFile(const QString& path);
    virtual void LoadFromFile(const QString& path);
    virtual void SortResources() {}

    // The first item whose type and name equal the texts exactly, or nullptr.
    TResourceDetails* FindResource(const QString& type, const QString& name) const;
    // The first item of the type whose name is the number in digits (leading zeros allowed, as
    // ResourceNameToInt reads it), or nullptr: how a group directory names its member images.
    TResourceDetails* FindNumberedResource(const QString& type, int number) const;
    // While one lives, FindResource and FindNumberedResource answer from an index of the items as
    // they stood when it was made: for readers and writers that look up many items of a module
    // nobody changes meanwhile.
    class TLookupIndex {
    public:
        explicit TLookupIndex(const TResourceModule& module);
        ~TLookupIndex();
        TLookupIndex(const TLookupIndex&) = delete;
        TLookupIndex& operator=(const TLookupIndex&) = delete;

    private:
        const TResourceModule& module_;
    };
    // How many items the look-ups above have looked at on this thread so far: each item a walk
    // passes, one for each answer of the index. For tests that a reader or writer finds each item
    // once instead of walking the module for it.
    static uint64_t ItemsLookedAt();
    // One more than the largest integer name of the type, as text; "1" when there is none.
    QString GetUniqueResourceName(const QString& type) const;
    void ClearDirty();

    bool Dirty = false;

private:
    // Type and name, and type and number, to the first such item; empty without a lookup index.
    mutable QHash<std::pair<QString, QString>, TResourceDetails*> index_;
    mutable QHash<std::pair<QString, int>, TResourceDetails*> numbered_;
    mutable int indexUsers_ = 0;
};

// The registry of TResourceDetails classes, in registration order.
void RegisterResourceDetails(const TResourceDetailsClass& cls);
// Removes every occurrence of the class.
void UnregisterResourceDetails(const TResourceDetailsClass& cls);

// The value of a non-empty text of digits only, else -1. Digits beyond the 32-bit range raise
// EConvertError.
int ResourceNameToInt(const QString& text);
// Types, then names: texts before integers, texts case-insensitively, integers by value.
int CompareResourceDetails(const TResourceDetails& a, const TResourceDetails& b);

// Helper for subclasses: the class operations of T (T declares the three static operations and
// a constructor with the Create arguments, and a default constructor reachable from here).
template <typename T>
const TResourceDetailsClass& ResourceDetailsClassOf() {
    static const TResourceDetailsClass cls{
        &T::GetBaseType, &T::SupportsRCData, &T::SupportsDataType,
        [](TResourceModule* owner, int language, const QString& name, const QString& type, int64_t size,
           const uint8_t* data) -> std::unique_ptr<TResourceDetails> {
            return std::make_unique<T>(owner, language, name, type, size, data);
        },
        []() -> std::unique_ptr<TResourceDetails> { return std::make_unique<T>(nullptr, 0, QString(), QString(), 0, nullptr); }};
    return cls;
}

} // namespace glint

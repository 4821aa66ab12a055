#pragma once
// The class library's persistent base: objects that copy themselves into one another and store
// named properties in component streams.
#include "platform/exception.h"
#include <QString>

namespace glint {

class TFiler;

class TPersistent {
public:
    virtual ~TPersistent() = default;

    virtual QString ClassName() const = 0;

    // Copies source into this object. The generic path asks the source to assign itself here;
    // a null source or a pair that knows nothing of each other raises EConvertError.
    virtual void Assign(const TPersistent* source);
    // Copies this object into dest; the generic path raises EConvertError.
    virtual void AssignTo(TPersistent& dest) const;
    // Names the properties this object keeps in a component stream.
    virtual void DefineProperties(TFiler& filer) {}

protected:
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

} // namespace glint

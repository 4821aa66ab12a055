/*
 * Assignment is double dispatch: Assign defers to the source's AssignTo, whose base version
 * throws, so a supported pair must override one of them.
 */
#include "platform/persistent.h"

namespace glint {

void TPersistent::Assign(const TPersistent* source) {
    if (source)
        source->AssignTo(*this);
    else
        AssignError(nullptr);
}

// Called on dest so that ClassName() there yields the target and this the source.
void TPersistent::AssignTo(TPersistent& dest) const { dest.AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
    QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, ClassName()));
}

} // namespace glint

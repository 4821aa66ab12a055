#pragma once
// Binding the program's file types on a Linux desktop, in the user's own folders only
// ($XDG_DATA_HOME, $XDG_CONFIG_HOME): our desktop entry lists the MIME types it opens, our MIME
// package defines the types no shared one covers, and the type's entry in "[Default
// Applications]" of mimeapps.list is the user's choice. The previous choice is kept in the key
// store so that unregistering gives it back.
#include <QString>

#include <array>

namespace glint {

struct TFileAssociation {
    const char* Ext;         // without the dot
    const char* Mime;        // the MIME type files of the extension have
    const char* Description;
    bool OwnType;            // defined by our MIME package while bound
};
// In the order the associations dialog applies them.
extern const std::array<TFileAssociation, 8> FileAssociations;
// Our desktop entry's id: the program identifier of every type.
extern const char* const GlintDesktopId;

// "$XDG_DATA_HOME" (else ~/.local/share when unset or not absolute), no trailing '/'.
QString UserDataHome();
// The program the desktop entry runs; empty means this program.
void SetAssociationProgram(const QString& path);
QString AssociationProgram();
// The entry's Exec value: the program quoted as the Desktop Entry rules ask, then %F. Empty for
// a path that cannot be written there (a line break or another control character).
QString DesktopExecLine(const QString& program);

// True when our desktop entry stands first for the extension's type in the user's
// mimeapps.list, lists the type and runs this program.
bool IsFileAssociated(const QString& ext, const QString& progId);
// Registers or unregisters one extension; unregistering a type that is not bound does nothing,
// and always drops the type from our entry. Failures to write are skipped silently. The content
// type, description and icon of the Windows form have no place here: the MIME type is the
// table's and the desktop shows its own icon for it.
void SetFileAssociation(bool doRegister, bool removeProgId, bool removeEmptyExt, const QString& ext,
                        const QString& progId, const QString& contentType, const QString& description,
                        int iconIndex);

} // namespace glint

// libarchive's entry points that the archive extraction calls, opened on the first call: the
// program does not map libarchive and its chain (libxml2, libacl, libbz2, nettle) at start-up.
#include <archive.h>
#include <archive_entry.h>

#include "platform/libraryonfirstuse.h"

// Fixes the library name once for the whole table, so a row gives only the return type, the
// function name, the parameter list and the argument list. The arguments must repeat the parameter
// names in the same order.
#define ARCHIVE_CALL(ret, name, params, args) GLINT_ON_FIRST_USE(GLINT_ARCHIVE_SONAME, ret, name, params, args)

// Each row restates a declaration from archive.h or archive_entry.h and must keep its exact types,
// including la_ssize_t and __LA_MODE_T, which come from those headers. This function takes no
// parameters, hence (void) for the signature and an empty pair for the call.
ARCHIVE_CALL(struct archive*, archive_read_new, (void), ())
ARCHIVE_CALL(int, archive_read_free, (struct archive* a), (a))
ARCHIVE_CALL(int, archive_read_support_format_zip, (struct archive* a), (a))
ARCHIVE_CALL(int, archive_read_support_format_rar, (struct archive* a), (a))
ARCHIVE_CALL(int, archive_read_support_format_rar5, (struct archive* a), (a))
ARCHIVE_CALL(int, archive_read_open_filename, (struct archive* a, const char* file, size_t block), (a, file, block))
ARCHIVE_CALL(int, archive_read_next_header, (struct archive* a, struct archive_entry** entry), (a, entry))
ARCHIVE_CALL(la_ssize_t, archive_read_data, (struct archive* a, void* buffer, size_t size), (a, buffer, size))
ARCHIVE_CALL(int, archive_errno, (struct archive* a), (a))
ARCHIVE_CALL(const char*, archive_error_string, (struct archive* a), (a))
ARCHIVE_CALL(__LA_MODE_T, archive_entry_filetype, (struct archive_entry* e), (e))
ARCHIVE_CALL(const char*, archive_entry_pathname, (struct archive_entry* e), (e))
ARCHIVE_CALL(const char*, archive_entry_pathname_utf8, (struct archive_entry* e), (e))
ARCHIVE_CALL(la_int64_t, archive_entry_size, (struct archive_entry* e), (e))
ARCHIVE_CALL(int, archive_entry_size_is_set, (struct archive_entry* e), (e))

/*
 * Ties each libarchive handle to the free function of its kind, so a reading handle must not be
 * put in the writer pointer or the reverse.
 */
#pragma once

#include <memory>

#include <archive.h>

namespace archives {

struct ReaderDeleter
{
    void operator()(struct archive *handle) const { archive_read_free(handle); }
};

struct WriterDeleter
{
    void operator()(struct archive *handle) const { archive_write_free(handle); }
};

using ArchiveReaderPtr = std::unique_ptr<struct archive, ReaderDeleter>;
using ArchiveWriterPtr = std::unique_ptr<struct archive, WriterDeleter>;

} // namespace archives

#include "io/spool_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)

// The C runtime's tmpfile makes its file in the drive's root, where a user
// without rights to it may not write: the file goes in the user's
// temporary folder instead, made only if it is new, and deleted when it is
// closed.
int make_temporary(const char* folder)
{
    char* const name = _tempnam(folder, "parse_gps_longlat");
    if (name == nullptr)
        return -1;
    const int descriptor =
        _open(name, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_SHORT_LIVED, _S_IREAD | _S_IWRITE);
    const int error = errno;
    std::free(name);
    errno = error;
    return descriptor;
}

std::ptrdiff_t read_at(int descriptor, char* buffer, std::size_t size, std::int64_t offset)
{
    if (_lseeki64(descriptor, offset, SEEK_SET) < 0)
        return -1;
    return _read(descriptor, buffer, static_cast<unsigned>(size));
}

std::ptrdiff_t write_at(int descriptor, const char* data, std::size_t size, std::int64_t offset)
{
    if (_lseeki64(descriptor, offset, SEEK_SET) < 0)
        return -1;
    return _write(descriptor, data, static_cast<unsigned>(size));
}

#else

// Made only if it is new, readable by its owner alone, and removed from its
// folder at once. Its descriptor may be the number of a closed standard
// output or error, where the report or the warnings would then land: it is
// moved past them.
int make_temporary(const char* folder)
{
    char name[4096];
    const int length = std::snprintf(name, sizeof name, "%s/parse_gps_longlat.XXXXXX", folder);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int made = mkstemp(name);
    if (made < 0)
        return -1;
    static_cast<void>(unlink(name));
#if defined(__EMSCRIPTEN__)
    // Emscripten's Node.js file system duplicates a descriptor by opening
    // its name again, which would make a new file that nothing removes; and
    // there the standard streams never give up their numbers.
    return made;
#endif
    const int descriptor = fcntl(made, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(made);
    errno = error;
    return descriptor;
}

std::ptrdiff_t read_at(int descriptor, char* buffer, std::size_t size, std::int64_t offset)
{
    ssize_t count;
    do
        count = pread(descriptor, buffer, size, static_cast<off_t>(offset));
    while (count < 0 && errno == EINTR);
    return count;
}

std::ptrdiff_t write_at(int descriptor, const char* data, std::size_t size, std::int64_t offset)
{
    ssize_t count;
    do
        count = pwrite(descriptor, data, size, static_cast<off_t>(offset));
    while (count < 0 && errno == EINTR);
    return count;
}

#endif

// The next track's points overwrite the last's: the file keeps the size of
// the longest track.
bool start_spool(void* context)
{
    auto* spool = static_cast<spool_file*>(context);
    spool->written = 0;
    spool->read = 0;
    return true;
}

bool write_spool(void* context, const char* data, std::size_t size)
{
    auto* spool = static_cast<spool_file*>(context);
    while (size > 0) {
        // Windows writes at most INT_MAX bytes a call; the buffers that
        // hand on here hold 64 KiB.
        const std::ptrdiff_t count = write_at(spool->descriptor, data, size, spool->written);
        if (count < 0)
            return false;
        if (count == 0) {
            errno = EIO;
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
        spool->written += count;
    }
    return true;
}

std::ptrdiff_t read_spool(void* context, char* buffer, std::size_t capacity)
{
    auto* spool = static_cast<spool_file*>(context);
    const auto left = static_cast<std::uint64_t>(spool->written - spool->read);
    if (left < capacity)
        capacity = static_cast<std::size_t>(left);
    if (capacity == 0)
        return 0;
    const std::ptrdiff_t count = read_at(spool->descriptor, buffer, capacity, spool->read);
    if (count == 0) {
        errno = EIO; // the file is shorter than what was written to it
        return -1;
    }
    if (count > 0)
        spool->read += count;
    return count;
}

} // namespace

const char* spool_folder()
{
#if defined(_WIN32)
    // _tempnam takes TMP first, and this folder where TMP is not set.
    for (const char* name : {"TMP", "TEMP"}) {
        const char* folder = std::getenv(name);
        if (folder != nullptr && folder[0] != '\0')
            return folder;
    }
    return ".";
#else
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
#endif
}

bool open_spool(spool_file* spool)
{
    spool->descriptor = make_temporary(spool_folder());
    start_spool(spool);
    return spool->descriptor >= 0;
}

track_spool spool_of(spool_file* spool)
{
    return {start_spool, write_spool, read_spool, spool};
}

void close_spool(spool_file* spool)
{
#if defined(_WIN32)
    _close(spool->descriptor);
#else
    close(spool->descriptor);
#endif
}

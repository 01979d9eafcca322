/*
 * Writes a block of bytes to a new, uniquely named file and ties that file's life to a move-only
 * owner. JobTempFile::write() creates the file, writes and flushes it, and only then hands out an
 * object; a failure on the way throws, after an attempt to delete what was begun. An empty path
 * means that nothing is owned, and remove(), the moves and the destructor all rely on that.
 */
#include "core/platform/job_temp_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vpos::platform {

namespace {

std::atomic<std::uint64_t> g_sequence{0};

long long processId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long long>(getpid());
#endif
}

// Creates the file only when no file of that name exists: a name is never shared.
int createExclusive(const std::filesystem::path& path)
{
#ifdef _WIN32
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    // Mode 0600 limits the file to the user's own account, and O_CLOEXEC keeps the descriptor out
    // of programs started by exec.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
#endif
}

bool writeAll(int fd, const void* data, std::size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // One call may take fewer bytes than asked, so the loop goes on from what was written. The
        // 1 GiB cap keeps the count within the int that _write returns: 2.5 GiB needs at least
        // three calls.
        const unsigned chunk = length > (1u << 30) ? (1u << 30) : static_cast<unsigned>(length);
#ifdef _WIN32
        const int written = _write(fd, p, chunk);
#else
        const ssize_t written = ::write(fd, p, chunk);
#endif
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool flushAndClose(int fd)
{
#ifdef _WIN32
    const bool flushed = _commit(fd) == 0;
    return (_close(fd) == 0) && flushed;
#else
    const bool flushed = ::fsync(fd) == 0;
    // The close stands first so that it runs even when the flush failed.
    return (::close(fd) == 0) && flushed;
#endif
}

void closeQuietly(int fd)
{
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
}

}  // namespace

JobTempFile JobTempFile::write(const void* data, std::size_t length, const std::filesystem::path& directory)
{
    std::error_code ec;
    const std::filesystem::path dir = directory.empty() ? std::filesystem::temp_directory_path(ec) : directory;
    if (ec)
        throw std::runtime_error("no temporary folder: " + ec.message());

    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    // Only a name already taken leads to another attempt; the sequence number then gives a
    // different name though the milliseconds stay the same.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "vaskorine_print_" + std::to_string(ms) + "_" + std::to_string(processId()) + "_" +
                                 std::to_string(g_sequence.fetch_add(1)) + ".bin";
        std::filesystem::path path = dir / name;
        const int fd = createExclusive(path);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
        }
        const bool written = writeAll(fd, data, length);
        // Saved at once, since closing and removing may overwrite errno.
        const int writeError = errno;
        if (!written) {
            closeQuietly(fd);
            std::filesystem::remove(path, ec);
            throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(writeError));
        }
        if (!flushAndClose(fd)) {
            std::filesystem::remove(path, ec);
            throw std::runtime_error("cannot flush " + path.string());
        }
        return JobTempFile(std::move(path), length);
    }
    throw std::runtime_error("no free temporary file name in " + dir.string());
}

JobTempFile::JobTempFile(JobTempFile&& other) noexcept : m_path(std::move(other.m_path)), m_size(other.m_size)
{
    // A moved-from path need not be empty; without this the other's destructor could delete the
    // file now owned here.
    other.m_path.clear();
}

JobTempFile& JobTempFile::operator=(JobTempFile&& other) noexcept
{
    if (this != &other) {
        remove();
        m_path = std::move(other.m_path);
        m_size = other.m_size;
        other.m_path.clear();
    }
    return *this;
}

JobTempFile::~JobTempFile()
{
    remove();
}

bool JobTempFile::remove() noexcept
{
    if (m_path.empty())
        return true;
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
    // A file that is already gone counts as removed. If it still exists the path is kept, so a
    // later call can try again.
    if (ec && std::filesystem::exists(m_path, ec))
        return false;
    m_path.clear();
    return true;
}

}  // namespace vpos::platform

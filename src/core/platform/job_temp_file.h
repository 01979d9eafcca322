#pragma once
// The temporary file of one print job: the job's bytes, written and flushed
// to disk, under a name no other job has (also two jobs in the same
// millisecond, in this or another process). The file is removed when the
// object goes, whatever happened to the job.
//
// Plain C++ (no Qt, no Windows headers): the Windows layer and its console
// test use it as they are.
#include <cstdint>
#include <filesystem>
#include <string>

namespace vpos::platform {

class JobTempFile {
public:
    // "<directory>/vaskorine_print_<ms>_<pid>_<n>.bin"; the directory is the
    // system's temporary folder unless given. Throws std::runtime_error when
    // the file cannot be created, written or flushed (nothing is left then).
    static JobTempFile write(const void* data, std::size_t length, const std::filesystem::path& directory = {});

    JobTempFile(JobTempFile&& other) noexcept;
    JobTempFile& operator=(JobTempFile&& other) noexcept;
    JobTempFile(const JobTempFile&) = delete;
    JobTempFile& operator=(const JobTempFile&) = delete;
    ~JobTempFile();

    const std::filesystem::path& path() const { return m_path; }
    std::uintmax_t size() const { return m_size; }
    // Removes the file now; true when it is gone. A failure is not an error:
    // the destructor tries again.
    bool remove() noexcept;

private:
    JobTempFile(std::filesystem::path path, std::uintmax_t size) : m_path(std::move(path)), m_size(size) {}

    std::filesystem::path m_path;
    std::uintmax_t m_size = 0;
};

}  // namespace vpos::platform

#pragma once
// The Windows print spooler's RAW job: one document of one write, the bytes
// passed to the printer untouched. Plain C++ (no Qt, no Windows headers):
// the Windows implementation (windows_spooler_win.*) and its console test
// build without Qt.
#include <cstddef>
#include <string>
#include <vector>

namespace vpos::platform {

// What a RAW job came to. The caller writes the console lines from it.
struct RawPrintResult {
    enum class Failure {
        none,
        unavailable,     // the spooler library or a function could not be loaded (see `error`)
        openPrinter,     // OpenPrinterW refused the name (`lastError`)
        startDoc,        // StartDocPrinterW failed (`lastError`)
        writePrinter,    // WritePrinter failed (`lastError`)
    };
    Failure failure = Failure::none;
    unsigned long lastError = 0;   // GetLastError of the failed call (0 when it cannot be asked)
    unsigned long written = 0;     // bytes the spooler took
    std::size_t length = 0;        // bytes of the job
    std::string error;

    // True only when the spooler took every byte.
    bool accepted() const { return failure == Failure::none && written == length; }
};

class RawSpooler {
public:
    virtual ~RawSpooler() = default;
    // Blocks until the spooler has taken the document. Never throws.
    virtual RawPrintResult printRaw(const std::u16string& printerName, const std::u16string& documentName,
                                    const unsigned char* data, std::size_t length) = 0;
};

// Where there is no Windows spooler: every job fails as `unavailable`.
class UnavailableRawSpooler final : public RawSpooler {
public:
    RawPrintResult printRaw(const std::u16string& printerName, const std::u16string& documentName,
                            const unsigned char* data, std::size_t length) override;
};

// Tests: records every job and answers with `next` (its `length` is filled
// in; `written` too, unless `writtenOverride` is set). With `fail` the job
// fails at that step.
class RecordingRawSpooler final : public RawSpooler {
public:
    struct Job {
        std::u16string printerName;
        std::u16string documentName;
        std::vector<unsigned char> bytes;
    };

    RawPrintResult printRaw(const std::u16string& printerName, const std::u16string& documentName,
                            const unsigned char* data, std::size_t length) override;

    std::vector<Job> jobs;
    RawPrintResult::Failure fail = RawPrintResult::Failure::none;
    unsigned long lastError = 0;
    long long writtenOverride = -1;   // >= 0: the spooler takes only this many bytes
    std::string error;
};

}  // namespace vpos::platform

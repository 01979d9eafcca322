/*
 * Two spoolers that print nothing: one reports each job as unavailable, the other records it and
 * builds its result from the preset fields.
 */
#include "core/platform/raw_spooler.h"

namespace vpos::platform {

RawPrintResult UnavailableRawSpooler::printRaw(const std::u16string&, const std::u16string&, const unsigned char*,
                                               std::size_t length)
{
    RawPrintResult result;
    result.failure = RawPrintResult::Failure::unavailable;
    result.length = length;
    result.error = "Windows-Druckspooler ist auf diesem System nicht verfügbar";
    return result;
}

RawPrintResult RecordingRawSpooler::printRaw(const std::u16string& printerName, const std::u16string& documentName,
                                             const unsigned char* data, std::size_t length)
{
    // The bytes are copied, so the record stays valid after the caller frees its buffer.
    jobs.push_back({printerName, documentName, std::vector<unsigned char>(data, data + length)});
    RawPrintResult result;
    result.failure = fail;
    result.lastError = lastError;
    result.length = length;
    result.error = error;
    // Other failures leave written at 0. With 10 bytes and a writtenOverride of 4, failure stays
    // none but accepted() is false.
    if (fail == RawPrintResult::Failure::none || fail == RawPrintResult::Failure::writePrinter)
        result.written = fail == RawPrintResult::Failure::none
                             ? (writtenOverride >= 0 ? static_cast<unsigned long>(writtenOverride) : static_cast<unsigned long>(length))
                             : 0;
    return result;
}

}  // namespace vpos::platform

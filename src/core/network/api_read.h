#pragma once
// GET requests whose answers are large: the answer is decoded and read into a
// record on a worker thread, and the UI thread gets the finished record.
//
//   co_return co_await getRecord(client, QStringLiteral("/api/pos/map-data"), std::move(query),
//                                [](const json::Value& v) { return MapData::fromJson(v); });
//
// Failures are those of ApiClient::get() (ApiError) and of the reading
// (json::FormatError), thrown at the await as if all ran on the UI thread.
#include "core/json/read_off_thread.h"
#include "core/network/api_client.h"

namespace vpos {

// The body of a 2xx answer as ApiClient::get() decodes it: JSON for a JSON
// content type (an empty body is null), otherwise the text as a JSON string.
// Text that is not JSON throws ApiError. Thread-safe. (A request with
// RequestOptions::rawBytes keeps a 2xx body as bytes; the body of a failure
// is decoded all the same, for the error's text.)
json::Value decodeSuccessBody(const QByteArray& body, const QString& contentType);

template <class Read>
QCoro::Task<std::invoke_result_t<Read, const json::Value&>> getRecord(std::shared_ptr<ApiClient> client, QString path,
                                                                     QueryParameters query, Read read)
{
    RequestOptions options;
    options.rawBytes = true;
    ApiResponse response = co_await client->get(std::move(path), std::move(query), options);
    // Named steps, no temporaries inside the awaits: GCC 12 destroys a
    // coroutine's temporaries of a co_await expression twice.
    auto work = [bytes = std::move(response.bytes), contentType = std::move(response.contentType), read = std::move(read)] {
        return read(decodeSuccessBody(bytes, contentType));
    };
    auto task = json::runOffThread(std::move(work));
    auto record = co_await std::move(task);
    co_return record;
}

}  // namespace vpos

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

template <class Read>
QCoro::Task<std::invoke_result_t<Read, const json::Value&>> getRecord(std::shared_ptr<ApiClient> client, QString path,
                                                                     QueryParameters query, Read read)
{
    RequestOptions options;
    options.rawBytes = true;
    const ApiResponse response = co_await client->get(std::move(path), std::move(query), options);
    co_return co_await json::runOffThread(
        [bytes = response.bytes, contentType = response.contentType, read = std::move(read)] {
            return read(ApiClient::decodeSuccess(bytes, contentType));
        });
}

}  // namespace vpos

#pragma once
// The tests' back end: a real HTTP server on 127.0.0.1 (random port) that
// checks the bearer token, records every request and answers as each test
// scripts it.
#include "http_server.h"

namespace vpos::test {

using backend::Json;
using backend::Request;
using backend::Response;

// The token the fake back end expects and the fake platform hands out.
QString testAccessToken();

class FakeBackend : public backend::HttpServer {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);
};

}  // namespace vpos::test

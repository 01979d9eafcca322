#pragma once
// The tests' back end: a real HTTP server on 127.0.0.1 (random port) that
// checks the bearer token, records every request and answers as each test
// scripts it.
#include "cart_store.h"
#include "http_server.h"

#include <memory>

namespace vpos::test {

using backend::Json;
using backend::Request;
using backend::Response;

// The token the fake back end expects and the fake platform hands out.
QString testAccessToken();

// A port of 127.0.0.1 where nothing listens at the moment.
quint16 freePort();
// "http://127.0.0.1:<port>" of a port where nothing listens (a refused connection).
QString closedPortAddress();

class FakeBackend : public backend::HttpServer {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    // The back end's carts, versions and seat presence. The first call
    // installs the cart routes; routes added later still replace them.
    // Its clock is the platform clock of the test.
    backend::CartStore& carts();

private:
    std::unique_ptr<backend::CartStore> m_carts;
};

}  // namespace vpos::test
